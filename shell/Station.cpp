// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Station.h"

#include "digipeater/Context.h"
#include "base/UserMessages.h"
#include "config/SettingsStore.h"
#include "stats/StatsTable.h"

namespace kestrin {

namespace {

const QString CaptionConnect = QStringLiteral("Connect");
const QString CaptionDisconnect = QStringLiteral("Disconnect");

} // namespace

std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog)
{
    return "The settings could not be saved to " + store.fileOf("Kestrin").toStdString() + " (" + reason + "), so " +
           std::string(outcome) + ". Check that the folder " + store.folder().toStdString() +
           " exists, can be written by this user and is on a disk with free space; the error log " +
           errorLog.toStdString() + " has the details.";
}

Station::Station(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing)
    : ctx(ctx), store(store), messages(messages), headless(timing.headless),
      connection(ctx.errorLog, ctx.clock, ctx.settings, postedMessages, timing),
      kiss(ctx.errorLog, ctx.clock, ctx.settings, postedMessages,
           KissTiming{timing.connectTimeoutMs, timing.reconnectDelayMs, timing.sendLimitBytes, timing.stopDrainMs,
                      timing.headless}),
      engine(connection, kiss, ctx.settings), channelStatistics(ctx.settings),
      messageSender(engine, channelStatistics, ChannelStatistics::Sent::Message, ctx.clock),
      beaconSender(engine, channelStatistics, ChannelStatistics::Sent::Beacon, ctx.clock),
      digiMessages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, messageSender, engine),
      aprsBeacon(ctx.tracer, ctx.settings, beaconSender),
      telemetry(ctx.tracer, ctx.settings, beaconSender, channelStatistics), frameHandler(ctx, engine, digiMessages),
      dailyLog(ctx),
      digiFromEditing(ctx.digiFrom), settingsEditing(ctx, store)
{
    tmrTx.setInterval(timing.txIntervalMs);
    tmrUtil.setInterval(timing.utilIntervalMs);
    heldTimer.setInterval(timing.heldCheckMs);
    summaryTimer.setInterval(timing.summaryIntervalMs);
    ctx.logFailures.attach(&postedMessages);
    connect(&frameHandler, &FrameHandler::reported, this, [this](const FrameReport& report) {
        dailyLog.record(report);
        channelStatistics.record(report, this->ctx.clock.utcSeconds());
    });

    connect(&tmrTx, &QTimer::timeout, this,
            [this] { continueOnFailure(this->ctx.errorLog, [this] { digiMessages.tmrTx_Timer(); }); });
    // The timer runs on after a disconnect from the menu; the APRS beacon has nothing to send through then.
    connect(&tmrTx, &QTimer::timeout, this, [this] {
        if (transport.bConnected()) {
            aprsBeacon.tmrTx_Timer();
            telemetry.tmrTx_Timer();
        }
    });
    connect(&tmrUtil, &QTimer::timeout, this, &Station::tmrUtil_Timer);
    connect(&heldTimer, &QTimer::timeout, this, [this] { frameHandler.sendDueRepeats(); });
    connect(&summaryTimer, &QTimer::timeout, this,
            [this] { emit summaryDue(hourSummary(channelStatistics, this->ctx.clock.now())); });

    connect(&transport, &Transport::attempting, this, [this] {
        emit connecting(QString::fromStdString(this->ctx.settings.IPAddress),
                        QString::fromStdString(this->ctx.settings.IPPort));
        setConnectItem(false, itemCaption);
    });
    connect(&transport, &Transport::attemptFailed, this, [this] { setConnectItem(true, itemCaption); });
    connect(&transport, &Transport::opened, this, [this] {
        tmrTx.start();
        tmrUtil.start();
        emit panelChanged(1, transport.connectedText());
    });
    connect(&transport, &Transport::ready, this, &Station::engineReady);
    connect(&transport, &Transport::frameReceived, this, [this](const ReceivedFrame& f) {
        AGWDecodedPacket(f.From, f.To, f.Via, f.Data, f.Length, f.FrameType, f.Port, f.PID);
    });
    connect(&transport, &Transport::lost, this, &Station::engineLost);
    connect(&transport, &Transport::traceLine, this, [this](const std::string& line) {
        if (monitorLines)
            monitorLines(line);
    });
    connect(&transport, &Transport::stopped, this, &Station::finishUnload);
}

Station::~Station()
{
    // A stop still waiting for its bytes is ended here, so the settings are saved.
    disconnect(this, &Station::unloaded, nullptr, nullptr);
    if (bClosingDown)
        transport.stop();
    ctx.logFailures.attach(nullptr);
}

void Station::load()
{
    ctx.tracer.run("Form_Load", [&] {
        emit panelChanged(1, "Not Connected to the AGWPE");
        LoadSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.tracer);
        ctx.repeater.forgetHeard();
        // The counters are rebuilt from the logs, so a restart loses none of them.
        channelStatistics.rebuild(ctx.dataDir, ctx.clock.now());
    });
}

void Station::start()
{
    tmrTx.start();
    tmrUtil.start();
    heldTimer.start();
    summaryTimer.start();
    bConnectToAGW();
}

void Station::bConnectToAGW()
{
    ctx.tracer.run("bConnectToAGW", [&] {
        if (!bClosingDown)
            transport.start();
    });
}

void Station::FileMenuConnect_Click()
{
    ctx.tracer.run("FileMenuConnect_Click", [&] {
        if (bClosingDown)
            return;
        if (!transport.bConnected()) {
            bConnectToAGW();
            return;
        }
        transport.disconnectEngine();
        setConnectItem(true, CaptionConnect);
        emit panelChanged(1, "Not Connected to AGW");
        emit panelChanged(3, "");
    });
}

void Station::Unload()
{
    if (bClosingDown)
        return;
    bClosingDown = true;
    ctx.tracer.run("Form_Unload", [&] {
        for (QTimer* timer : {&tmrTx, &tmrUtil, &heldTimer, &summaryTimer})
            timer->stop();
        if (const size_t dropped = frameHandler.held.takeAll().size()) {
            const std::string report = "Stopped with " + std::to_string(dropped) + " held repeats not sent";
            if (headless)
                messages.show("Kestrin", report, UserMessages::Icon::Exclamation);
            ctx.errorLog.HandleError(Failure(Failure::ProtocolError, report));
        }
    });
    transport.stop(); // ends in finishUnload, at once or once the unsent bytes have left
}

void Station::finishUnload(qint64 unsent)
{
    unsentBytes = unsent;
    bool saved = false;
    std::string why;
    ctx.tracer.run("Form_Unload", [&] {
        if (unsent > 0) {
            const std::string report = "Stopped with " + std::to_string(unsent) +
                                       " bytes not sent to the AGW engine, the unregister among them";
            // Headless, the status 5 needs its reason beside it; the windows keep it to the error log.
            if (headless)
                messages.show("Kestrin", report, UserMessages::Icon::Exclamation);
            ctx.errorLog.HandleError(Failure(Failure::ProtocolError, report));
        }
        saved = settingsEditing.save(&why);
    });
    if (!saved)
        messages.show("Kestrin",
                      settingsNotSavedText(store, why, "the changes of this run are lost", ctx.errorLog.path()),
                      UserMessages::Icon::Critical);
    emit unloaded(saved);
}

void Station::tmrUtil_Timer()
{
    ctx.tracer.run("tmrUtil_Timer", [&] {
        if (digiMessages.ShutdownRequested)
            Unload();
    });
}

void Station::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                               const std::string& Data, int Length, const std::string& FrameType, int Port,
                               const std::string& PID)
{
    frameHandler.AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port, PID);
}

void Station::engineReady(const EngineReport& report)
{
    storePortDescriptions(report.portInfo, ctx.portDescriptions);
    emit panelChanged(3, report.version ? "AGW Version " + *report.version : report.engine);
    digiMessages.DigiTxCount = 999;
    continueOnFailure(ctx.errorLog, [&] { digiMessages.tmrTx_Timer(); });
    aprsBeacon.connected();
    setConnectItem(true, CaptionDisconnect);
}

void Station::engineLost(const std::string& reason)
{
    tmrTx.stop();
    tmrUtil.stop();
    setConnectItem(true, CaptionConnect);
    emit panelChanged(1, reason);
    emit panelChanged(3, "");
}

void Station::setConnectItem(bool enabled, const QString& caption)
{
    if (enabled == itemEnabled && caption == itemCaption)
        return;
    itemEnabled = enabled;
    itemCaption = caption;
    emit connectItemChanged(itemEnabled, itemCaption);
}

} // namespace kestrin
