// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Station.h"

#include "digipeater/Context.h"
#include "base/UserMessages.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "kiss/KissConnection.h"
#include "shell/Version.h"
#include "stats/StatsTable.h"
#include "transport/Interfaces.h"

#include <QDir>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kestrin {

namespace {

// Ties the engine, the frame handler, the senders, the timers and the logs together by signals,
// and runs the station from loading to saving. load() fills the Context from the store and start()
// runs the timers and connects. Received frames then pass through AGWDecodedPacket() to the frame
// handler, whose reports feed the daily log and the statistics. Unload() stops the timers and the
// transport, and finishUnload() saves the settings once the transport has stopped. bClosingDown is
// set once, on the way out, and bars new connections from then on.
const QString CaptionConnect = QStringLiteral("Connect");
const QString CaptionDisconnect = QStringLiteral("Disconnect");

// A core file of a process holding the remote command key would hold the key too; a process
// made non-dumpable writes none, and other processes of the user cannot read its memory.
void keepKeyOutOfCoreFiles([[maybe_unused]] const DigiSettings& settings)
{
#ifdef __linux__
    if (!settings.RemoteCommandKey.empty())
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace

std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog)
{
    const std::string advice =
        onFullDisk(store.folder())
            ? "The disk of the folder " + store.folder().toStdString() + " is full: free some space on it"
            : "Check that the folder " + store.folder().toStdString() +
                  " exists, can be written by this user and is on a disk with free space";
    return "The settings could not be saved to " + store.fileOf("Kestrin").toStdString() + " (" + reason + "), so " +
           std::string(outcome) + ". " + advice + "; the error log " + errorLog.toStdString() + " has the details.";
}

namespace {

// The links a station can make, by the Interface that names them.
Links::KindsFor linkKinds(Context& ctx, const StationOptions& timing)
{
    return [&ctx, timing](const DigiSettings& settings, UserMessages& messages) -> std::vector<LinkKind> {
        const auto agw = [&ctx, &messages, &settings, timing]() -> std::unique_ptr<Transport> {
            return std::make_unique<AgwConnection>(ctx.errorLog, ctx.clock, settings, messages, timing);
        };
        const auto kiss = [&ctx, &messages, &settings, timing]() -> std::unique_ptr<Transport> {
            return std::make_unique<KissConnection>(ctx.errorLog, ctx.clock, settings, messages, timing);
        };
        return {{interfaces::Agw, agw}, {interfaces::KissTcp, kiss}, {interfaces::KissSerial, kiss}};
    };
}

} // namespace

Station::Station(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing)
    : ctx(ctx), store(store), messages(messages), headless(timing.headless),
      engine(ctx.settings, linkKinds(ctx, timing), postedMessages), channelStatistics(ctx.settings),
      messageSender(engine, channelStatistics, ChannelStatistics::Sent::Message, ctx.clock),
      beaconSender(engine, channelStatistics, ChannelStatistics::Sent::Beacon, ctx.clock),
      positionSender(beaconSender, igateStation),
      digiMessages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, messageSender, engine,
                   QDir(store.folder()).filePath(QStringLiteral("UsedProofs.txt"))),
      aprsBeacon(ctx.tracer, ctx.settings, positionSender), beacons(ctx.tracer, ctx.settings, ctx.clock, beaconSender),
      telemetry(ctx.tracer, ctx.settings, beaconSender, channelStatistics), frameHandler(ctx, engine, digiMessages),
      dailyLog(ctx), igateLog(ctx),
      digiFromEditing(ctx.digiFrom), settingsEditing(ctx, store, &fillIn),
      igateStation(ctx.errorLog, ctx.clock, ctx.settings, messages, messageSender, versionText(), timing),
      fillIn(ctx.settings, ctx.errorLog)
{
    igateStation.fallback = [this](bool on) { return fillIn.set(on); };
    fillIn.ended = [this] { igateStation.fillInEnded(); };
    igateStation.counted = [this](IGateCount kind, const std::string& why) {
        channelStatistics.igate(kind, why, this->ctx.clock.utcSeconds());
        igateLog.record(kind, why);
    };
    tmrTx.setInterval(timing.txIntervalMs);
    tmrUtil.setInterval(timing.utilIntervalMs);
    summaryTimer.setInterval(timing.summaryIntervalMs);
    // Single shots to their own due times: an idle station is not woken for nothing. Precise, as a
    // coarse timer may wake early, before the repeat or the new day is due.
    for (QTimer* timer : {&heldTimer, &dayTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    frameHandler.whenHeldChanged([this] { waitForHeldRepeat(); });
    ctx.logFailures.attach(&postedMessages);
    connect(&frameHandler, &FrameHandler::reported, this, [this](const FrameReport& report) {
        dailyLog.record(report);
        channelStatistics.record(report, this->ctx.clock.utcSeconds());
        igateStation.frameHeard(report);
    });

    connect(&settingsEditing, &SettingsEditing::settingsChanged, this,
            [this] { keepKeyOutOfCoreFiles(this->ctx.settings); });
    connect(&settingsEditing, &SettingsEditing::settingsChanged, &igateStation, &IGateStation::settingsChanged);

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
    connect(&dayTimer, &QTimer::timeout, this, [this] {
        pruneLogs();
        waitForMidnight();
    });
    connect(&summaryTimer, &QTimer::timeout, this,
            [this] { emit summaryDue(hourSummary(channelStatistics, this->ctx.clock.now())); });

    connect(&transport, &Transport::attempting, this, [this] {
        emit connecting(engineText(this->ctx.settings));
        // Retried on its own while away: what the user may want then is to stop it.
        setConnectItem(true, CaptionDisconnect);
    });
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
    connect(&engine, &Links::linkChanged, this, &Station::linkChanged);
    // A further link's beacons go while it is up, whichever other link is away.
    beacons.portUp = [this](int port) { return engine.portUp(port); };
    connect(&engine, &Links::linkUp, this, [this](int, bool up) {
        if (up)
            beacons.connected();
        else if (!engine.bConnected())
            beacons.lost();
    });
    connect(&engine, &Links::linkNote, this, [this](const std::string& text) {
        this->ctx.errorLog.AppendNotice(text);
        emit linkNote(text);
    });
}

Station::~Station()
{
    // A stop still waiting for its bytes is ended here, so the settings are saved.
    disconnect(this, &Station::unloaded, nullptr, nullptr);
    if (bClosingDown)
        transport.stop();
    // The Context is only referenced here and can outlive the station; without this, logFailures
    // would keep a pointer to a destroyed member.
    ctx.logFailures.attach(nullptr);
}

void Station::load()
{
    ctx.tracer.run("Form_Load", [&] {
        LoadSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.tracer);
        keepKeyOutOfCoreFiles(ctx.settings);
        emit panelChanged(1, notConnectedText(true));
        ctx.repeater.forgetHeard();
        pruneLogs();
        beacons.load();
        digiMessages.loadUsedProofs();
        // The counters are rebuilt from the logs, so a restart loses none of them.
        channelStatistics.rebuild(ctx.dataDir, ctx.clock.now());
    });
}

void Station::pruneLogs()
{
    const QDate today = ctx.clock.now().date();
    if (today == logsPrunedOn)
        return;
    logsPrunedOn = today;
    for (const std::string& failed : pruneDailyLogs(ctx.dataDir, today, ctx.settings.KeepLogDays))
        ctx.errorLog.AppendNotice("Kestrin: an old daily log could not be removed (KeepLogDays=" +
                                  std::to_string(ctx.settings.KeepLogDays) + "): " + failed);
}

void Station::start()
{
    tmrTx.start();
    tmrUtil.start();
    summaryTimer.start();
    waitForMidnight();
    igateStation.start(); // before the engine's attempt, whose failure the windows tell in a box that waits
    bConnectToAGW();
}

void Station::waitForHeldRepeat()
{
    if (bClosingDown)
        return;
    if (const std::optional<qint64> wait = frameHandler.msUntilHeldDue())
        heldTimer.start(static_cast<int>(*wait));
    else
        heldTimer.stop();
}

void Station::waitForMidnight()
{
    const QDateTime now = ctx.clock.now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    dayTimer.start(static_cast<int>(std::max<qint64>(now.msecsTo(midnight), 0)));
}

void Station::bConnectToAGW()
{
    ctx.tracer.run("bConnectToAGW", [&] {
        if (bClosingDown)
            return;
        linkWanted = true;
        transport.start();
    });
}

void Station::FileMenuConnect_Click()
{
    ctx.tracer.run("FileMenuConnect_Click", [&] {
        if (bClosingDown)
            return;
        if (!linkWanted) {
            bConnectToAGW();
            return;
        }
        linkWanted = false;
        transport.disconnectEngine();
        beacons.lost();
        setConnectItem(true, CaptionConnect);
        emit panelChanged(1, notConnectedText(false));
        emit panelChanged(3, "");
    });
}

void Station::Unload()
{
    if (bClosingDown)
        return;
    bClosingDown = true;
    ctx.tracer.run("Form_Unload", [&] {
        for (QTimer* timer : {&tmrTx, &tmrUtil, &heldTimer, &summaryTimer, &dayTimer})
            timer->stop();
        beacons.lost();
        if (const size_t dropped = frameHandler.dropHeld()) {
            const std::string report = "Stopped with " + std::to_string(dropped) + " held repeats not sent";
            if (headless)
                messages.show("Kestrin", report, UserMessages::Icon::Exclamation);
            ctx.errorLog.HandleError(Failure(Failure::ProtocolError, report));
        }
    });
    igateStation.stop(); // APRS-IS keeps nothing of ours: its link does not hold the stop up
    fillIn.set(false);   // the settings saved are the operator's
    transport.stop(); // ends in finishUnload, at once or once the unsent bytes have left
}

void Station::finishUnload(qint64 unsent)
{
    unsentBytes = unsent;
    // Stays false until save() has answered, so a traced body cut short before that counts as not
    // saved.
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
    // Emitted after a failed save too, with false, so whoever waits for the end is not left
    // waiting.
    emit unloaded(saved);
}

void Station::tmrUtil_Timer()
{
    ctx.tracer.run("tmrUtil_Timer", [&] {
        // The request is polled from a timer, so the unload begins outside the code that set the
        // flag, at the next tick.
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
    beacons.connected();
    setConnectItem(true, CaptionDisconnect);
}

void Station::engineLost(const std::string& reason)
{
    // Another radio still up keeps the beacons and the remote shutdown check going.
    if (!engine.furtherConnected()) {
        tmrTx.stop();
        tmrUtil.stop();
        beacons.lost();
    }
    setConnectItem(true, CaptionDisconnect); // the link is retried
    emit panelChanged(1, reason);
    emit panelChanged(3, "");
}

std::string Station::notConnectedText(bool atLoad) const
{
    // The AGW texts are the status window's own; the KISS one is the TNC link's when it is lost.
    if (interfaces::isKiss(ctx.settings.Interface))
        return "Not Connected to KISS TNC";
    return atLoad ? "Not Connected to the AGWPE" : "Not Connected to AGW";
}

void Station::setConnectItem(bool enabled, const QString& caption)
{
    // Only a change is announced. A failed attempt gives two, disabled and enabled again under the
    // same caption; setting the same state twice gives none the second time.
    if (enabled == itemEnabled && caption == itemCaption)
        return;
    itemEnabled = enabled;
    itemCaption = caption;
    emit connectItemChanged(itemEnabled, itemCaption);
}

} // namespace kestrin
