// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Station.h"

#include "digipeater/Context.h"
#include "base/UserMessages.h"
#include "config/SettingsStore.h"
#include "base/Text.h"
#include "base/StrParse.h"

#include <algorithm>
#include <cctype>

namespace kestrin {

namespace {

const QString CaptionConnect = QStringLiteral("Connect");
const QString CaptionDisconnect = QStringLiteral("Disconnect");

// The engine as the error log names it.
std::string agwEngine(const DigiSettings& s)
{
    return "AGW engine at " + s.IPAddress + " port " + s.IPPort;
}

// The engine as headless messages name it: what was tried.
std::string packetEngine(const DigiSettings& s)
{
    return "the packet engine at " + s.IPAddress + ':' + s.IPPort;
}

// "Connection refused" read inside a sentence; "IPv6 ..." keeps its capitals.
std::string inSentence(std::string reason)
{
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace

std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog)
{
    return "The settings could not be saved to " + store.fileOf("Kestrin").toStdString() + " (" + reason + "), so " +
           std::string(outcome) + ". Check that the folder " + store.folder().toStdString() +
           " exists, can be written by this user and is on a disk with free space; the error log " +
           errorLog.toStdString() + " has the details.";
}

void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions)
{
    std::vector<std::string> elements = StrParse(PortInfoText, ';');
    const std::string& first = elements.front();
    if (first.empty() || !isDigit(first.front()))
        return;

    size_t count = 0;
    for (char c : first) {
        if (!isDigit(c))
            break;
        count = std::min<size_t>(count * 10 + static_cast<size_t>(c - '0'), TableSize);
    }
    // Engines end every description with ";": the empty piece after the last one is not a description.
    if (elements.size() > 1 && elements.back().empty())
        elements.pop_back();
    count = std::min(count, elements.size() - 1);
    std::copy_n(elements.begin() + 1, count, descriptions.begin());
}

Station::Station(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing)
    : ctx(ctx), store(store), messages(messages), timing(timing),
      codec(ctx.errorLog, *this, *this), digiMessages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, codec, codec),
      aprsBeacon(ctx.tracer, ctx.settings, codec),
      frameHandler(ctx, codec, digiMessages), dailyLog(ctx), digiFromEditing(ctx.digiFrom)
{
    tmrAGWConnect.setInterval(timing.connectTimeoutMs);
    tmrAGWConnect.setSingleShot(true);
    tmrTx.setInterval(timing.txIntervalMs);
    tmrUtil.setInterval(timing.utilIntervalMs);
    answerTimer.setInterval(timing.answerWaitMs);
    answerTimer.setSingleShot(true);
    reconnectTimer.setInterval(timing.reconnectDelayMs);
    reconnectTimer.setSingleShot(true);
    engineWatch.setSingleShot(true);
    stopTimer.setInterval(timing.stopDrainMs);
    stopTimer.setSingleShot(true);
    ctx.logFailures.attach(&postedMessages);
    connect(&frameHandler, &FrameHandler::reported, this, [this](const FrameReport& report) { dailyLog.record(report); });

    connect(&tmrAGWConnect, &QTimer::timeout, this, &Station::tmrAGWConnect_Timer);
    connect(&tmrTx, &QTimer::timeout, this,
            [this] { continueOnFailure(this->ctx.errorLog, [this] { digiMessages.tmrTx_Timer(); }); });
    // The timer runs on after a disconnect from the menu; the APRS beacon has nothing to send through then.
    connect(&tmrTx, &QTimer::timeout, this, [this] {
        if (bConnected)
            aprsBeacon.tmrTx_Timer();
    });
    connect(&tmrUtil, &QTimer::timeout, this, &Station::tmrUtil_Timer);
    connect(&answerTimer, &QTimer::timeout, this, &Station::answerTimer_Timer);
    connect(&reconnectTimer, &QTimer::timeout, this, &Station::bConnectToAGW);
    connect(&engineWatch, &QTimer::timeout, this, &Station::engineWatch_Timer);
    connect(&stopTimer, &QTimer::timeout, this, [this] { finishUnload(true); });

    connect(&tcpWinsock, &QTcpSocket::connected, this, &Station::tcpWinsock_Connect);
    connect(&tcpWinsock, &QTcpSocket::readyRead, this, &Station::tcpWinsock_DataArrival);
    connect(&tcpWinsock, &QTcpSocket::disconnected, this, &Station::tcpWinsock_Close);
    connect(&tcpWinsock, &QTcpSocket::errorOccurred, this, &Station::tcpWinsock_Error);
    connect(&tcpWinsock, &QTcpSocket::bytesWritten, this, &Station::tcpWinsock_BytesWritten);
}

Station::~Station()
{
    // A stop still waiting for its bytes is ended here, so the settings are saved.
    if (stopTimer.isActive())
        finishUnload(false);
    // A socket destroyed while open reports its close; nothing here may hear it.
    tcpWinsock.disconnect(this);
    ctx.logFailures.attach(nullptr);
}

void Station::load()
{
    ctx.tracer.run("Form_Load", [&] {
        emit panelChanged(1, "Not Connected to the AGWPE");
        LoadSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.tracer);
        ctx.repeater.forgetHeard();
    });
}

void Station::start()
{
    tmrTx.start();
    tmrUtil.start();
    bConnectToAGW();
}

void Station::bConnectToAGW()
{
    ctx.tracer.run("bConnectToAGW", [&] {
        if (bClosingDown)
            return;
        reconnectTimer.stop();
        tcpWinsock.abort(); // a socket left half-open by an earlier attempt
        bool valid = false;
        const quint16 port = QString::fromStdString(ctx.settings.IPPort).toUShort(&valid);
        emit connecting(QString::fromStdString(ctx.settings.IPAddress), QString::fromStdString(ctx.settings.IPPort));
        tcpWinsock.connectToHost(QString::fromStdString(ctx.settings.IPAddress), valid ? port : 0);
        setConnectItem(false, itemCaption);
        tmrAGWConnect.start();
    });
}

void Station::FileMenuConnect_Click()
{
    ctx.tracer.run("FileMenuConnect_Click", [&] {
        if (bClosingDown)
            return;
        if (!bConnected) {
            lastEngineReport = QDateTime(); // asked for by the user, so answered
            bConnectToAGW();
            return;
        }
        continueOnFailure(ctx.errorLog, [&] { codec.UnregisterCallsign(ctx.settings.Callsign); });
        closeSocket();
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
        for (QTimer* timer : {&tmrAGWConnect, &tmrTx, &tmrUtil, &answerTimer, &reconnectTimer, &engineWatch})
            timer->stop();
        if (bConnected) {
            continueOnFailure(ctx.errorLog, [&] { codec.UnregisterCallsign(ctx.settings.Callsign); });
            pendingAtStop = tcpWinsock.bytesToWrite();
        } else {
            tcpWinsock.abort(); // an attempt still pending
        }
    });
    // The wait is a state, not a nested loop: bytesWritten, the close or the timer ends it.
    if (pendingAtStop > 0)
        stopTimer.start();
    else
        finishUnload(true);
}

void Station::tcpWinsock_BytesWritten(qint64 bytes)
{
    if (!stopTimer.isActive())
        return;
    pendingAtStop -= bytes;
    if (pendingAtStop <= 0)
        finishUnload(true);
}

void Station::finishUnload(bool announce)
{
    if (unloadFinished)
        return;
    unloadFinished = true;
    stopTimer.stop();
    bool saved = false;
    std::string why;
    ctx.tracer.run("Form_Unload", [&] {
        if (bConnected && pendingAtStop > 0) {
            unsentBytes = pendingAtStop;
            const std::string report = "Stopped with " + std::to_string(unsentBytes) +
                                       " bytes not sent to the AGW engine, the unregister among them";
            // Headless, the status 5 needs its reason beside it; the windows keep it to the error log.
            if (timing.headless)
                messages.show("Kestrin", report, UserMessages::Icon::Exclamation);
            ctx.errorLog.HandleError(Failure(Failure::ProtocolError, report));
            bConnected = false;
            tcpWinsock.abort();
        } else if (bConnected) {
            closeSocket();
        }
        saved = SaveSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.errorLog,
                             &why);
    });
    if (!saved)
        messages.show("Kestrin",
                      settingsNotSavedText(store, why, "the changes of this run are lost", ctx.errorLog.path()),
                      UserMessages::Icon::Critical);
    if (announce)
        emit unloaded(saved);
}

void Station::tmrAGWConnect_Timer()
{
    continueOnFailure(ctx.errorLog, [&] {
        tmrAGWConnect.stop();
        setConnectItem(true, itemCaption);
        tcpWinsock.abort();
        const std::string wait = std::to_string(timing.connectTimeoutMs / 1000) + " s";
        if (dueForReport())
            postedMessages.show("Kestrin",
                                timing.headless
                                    ? "No answer from " + packetEngine(ctx.settings) + " within " + wait +
                                          ". Trying again in " + retryText() + "."
                                    : "Unable to Connect to AGW. Please ensure that AGW is running and accesible",
                                UserMessages::Icon::Critical);
        attemptFailed("no answer within " + wait);
    });
}

void Station::tmrUtil_Timer()
{
    ctx.tracer.run("tmrUtil_Timer", [&] {
        if (digiMessages.ShutdownRequested)
            Unload();
    });
}

void Station::send(const std::string& bytes)
{
    if (tcpWinsock.state() != QAbstractSocket::ConnectedState)
        throw Failure(Failure::ProtocolError,
                      "Wrong protocol or connection state for the requested transaction or request");
    // An engine that stops reading must not make the station's memory grow: past
    // the limit the connection is dropped. The stop's unregister is always queued.
    if (!bClosingDown && tcpWinsock.bytesToWrite() + static_cast<qint64>(bytes.size()) > timing.sendLimitBytes) {
        const std::string waiting = std::to_string(tcpWinsock.bytesToWrite());
        resetConnection("The " + agwEngine(ctx.settings) + " stopped reading: " + waiting +
                            " bytes were waiting to be sent; connection dropped",
                        "AGW not reading - reconnecting", Unsent::Dropped);
        postedMessages.show("Kestrin",
                            "The " + agwEngine(ctx.settings) + " has stopped reading what Kestrin sends (" + waiting +
                                " bytes were waiting). The connection was dropped; Kestrin connects again in " +
                                std::to_string(timing.reconnectDelayMs / 1000) + " seconds.",
                            UserMessages::Icon::Exclamation);
        return;
    }
    tcpWinsock.write(bytes.data(), static_cast<qint64>(bytes.size()));
    tcpWinsock.flush(); // a repeat leaves now, not at the next pass of the event loop
}

void Station::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                               const std::string& Data, int Length, const std::string& FrameType, int Port)
{
    frameHandler.AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port);
}

void Station::portInfoReceived(const std::string& PortInfoText)
{
    if (setUp != SetUp::PortInfo)
        return;
    answerTimer.stop();
    storePortDescriptions(PortInfoText, ctx.portDescriptions);
    requestVersion();
}

void Station::versionReceived(const std::string& VersionText)
{
    if (setUp != SetUp::Version)
        return;
    answerTimer.stop();
    finishSetUp(VersionText);
}

void Station::protocolError()
{
    // The intake has reported what it dropped; only a fresh connection brings the framing back.
    resetConnection("", "AGW stream out of step - reconnecting", Unsent::Sent);
}

void Station::tcpWinsock_Connect()
{
    continueOnFailure(ctx.errorLog, [&] {
        bConnected = true;
        lastEngineReport = QDateTime();
        if (outageSince.isValid()) {
            ctx.errorLog.AppendNotice("The " + agwEngine(ctx.settings) + " is connected again, after " +
                                      std::to_string(std::max<qint64>(0, outageSince.secsTo(ctx.clock.now()))) +
                                      " s out of reach");
            outageSince = QDateTime();
        }
        tmrAGWConnect.stop();
        tcpWinsock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        codec.resetIntake();
        tmrTx.start();
        tmrUtil.start();
        engineAsked = false;
        engineWatch.start(timing.engineSilenceMs);
        emit panelChanged(1, "Connected to " + ctx.settings.IPAddress + " On port " + ctx.settings.IPPort);
        // The engine's answers arrive as data events; each one moves the set-up on.
        setUp = SetUp::PortInfo;
        answerTimer.start();
        codec.requestPortInfo();
    });
}

void Station::answerTimer_Timer()
{
    continueOnFailure(ctx.errorLog, [&] {
        if (setUp == SetUp::PortInfo)
            requestVersion();
        else if (setUp == SetUp::Version)
            finishSetUp("");
    });
}

void Station::requestVersion()
{
    setUp = SetUp::Version;
    answerTimer.start();
    codec.requestVersion();
}

void Station::finishSetUp(const std::string& VersionText)
{
    setUp = SetUp::Idle;
    emit panelChanged(3, "AGW Version " + VersionText);
    digiMessages.DigiTxCount = 999;
    continueOnFailure(ctx.errorLog, [&] { digiMessages.tmrTx_Timer(); });
    aprsBeacon.connected();
    setConnectItem(true, CaptionDisconnect);
    continueOnFailure(ctx.errorLog, [&] { codec.bRegisterCallsign(ctx.settings.Callsign); });
    // "k" toggles raw reporting in the engines: once per connection.
    continueOnFailure(ctx.errorLog, [&] { codec.EnableRawFrames(); });
}

void Station::tcpWinsock_DataArrival()
{
    continueOnFailure(ctx.errorLog, [&] {
        // Always read: an engine whose client stops reading stalls its own decoding.
        const QByteArray bytes = tcpWinsock.readAll();
        if (bClosingDown || !bConnected)
            return; // a stop is under way: nothing more is repeated after the unregister
        engineAsked = false;
        engineWatch.start(timing.engineSilenceMs);
        codec.ReceiveData(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}

void Station::tcpWinsock_Close()
{
    if (stopTimer.isActive()) {
        finishUnload(true); // the engine went away while the stop waited for it
        return;
    }
    if (!bConnected)
        return; // our own close, already handled
    continueOnFailure(ctx.errorLog, [&] {
        outageBegins("The " + agwEngine(ctx.settings) + " closed the connection; connecting again in " + retryText());
        // Under the windows a close is no error: the box comes if the engine stays away.
        if (timing.headless && dueForReport())
            postedMessages.show("Kestrin",
                                "The connection was closed by " + packetEngine(ctx.settings) + ". Reconnecting in " +
                                    retryText() + ".",
                                UserMessages::Icon::Exclamation);
        connectionLost("Not Connected to AGW", Unsent::Dropped);
        scheduleReconnect();
    });
}

void Station::engineWatch_Timer()
{
    continueOnFailure(ctx.errorLog, [&] {
        if (!bConnected)
            return;
        if (!engineAsked) {
            engineAsked = true;
            engineWatch.start(timing.engineAnswerMs);
            codec.requestVersion(); // any bytes in answer will do
            return;
        }
        resetConnection("The " + agwEngine(ctx.settings) + " sent nothing for " +
                            std::to_string(timing.engineSilenceMs / 1000) + " s and did not answer a version request within " +
                            std::to_string(timing.engineAnswerMs / 1000) + " s; connection reset",
                        "AGW not answering - reconnecting", Unsent::Sent);
    });
}

void Station::resetConnection(const std::string& report, const std::string& panelText, Unsent unsent)
{
    outageBegins(report);
    connectionLost(panelText, unsent);
    // The frames still buffered belong to the connection just ended.
    codec.resetIntake();
    scheduleReconnect();
}

void Station::connectionLost(const std::string& panelText, Unsent unsent)
{
    bConnected = false;
    setUp = SetUp::Idle;
    for (QTimer* timer : {&tmrAGWConnect, &tmrTx, &tmrUtil, &answerTimer, &engineWatch})
        timer->stop();
    if (unsent == Unsent::Sent)
        tcpWinsock.disconnectFromHost(); // the repeats already queued still go; the next attempt ends it
    else
        tcpWinsock.abort();
    setConnectItem(true, CaptionConnect);
    emit panelChanged(1, panelText);
    emit panelChanged(3, "");
}

void Station::tcpWinsock_Error(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the engine closed the connection: the close event follows
    continueOnFailure(ctx.errorLog, [&] {
        const bool attempt = !bConnected && tmrAGWConnect.isActive();
        if (!bConnected && !attempt) {
            tcpWinsock.abort(); // a socket the user's Disconnect has already let go
            return;
        }
        const std::string reason = tcpWinsock.errorString().toStdString();
        if (dueForReport()) {
            if (!timing.headless)
                postedMessages.show("AGW Error",
                                    reason +
                                        ". Please ensure that AGW is running an that the IP and Port are set "
                                        "correctly. To connect to AGW select the Connect option from the file menu",
                                    UserMessages::Icon::Critical);
            else if (attempt)
                postedMessages.show("Kestrin",
                                    "Cannot reach " + packetEngine(ctx.settings) + ": " + inSentence(reason) +
                                        ". Retrying every " + retryText() + ".",
                                    UserMessages::Icon::Critical);
            else
                postedMessages.show("Kestrin",
                                    "The connection to " + packetEngine(ctx.settings) + " failed: " +
                                        inSentence(reason) + ". Reconnecting in " + retryText() + ".",
                                    UserMessages::Icon::Critical);
        }
        if (!attempt) {
            outageBegins("The connection to the " + agwEngine(ctx.settings) + " failed: " + reason +
                         "; connecting again in " + retryText());
            tcpWinsock.abort(); // ends in the close event, as a close by the engine would
            return;
        }
        // The attempt has failed: the next one comes after the reconnect delay, with no timeout box as well.
        tmrAGWConnect.stop();
        setConnectItem(true, itemCaption);
        tcpWinsock.abort();
        attemptFailed(reason);
    });
}

void Station::closeSocket()
{
    bConnected = false;
    setUp = SetUp::Idle;
    answerTimer.stop();
    tcpWinsock.flush(); // the last frames ("x") leave before the close
    tcpWinsock.disconnectFromHost();
}

void Station::setConnectItem(bool enabled, const QString& caption)
{
    if (enabled == itemEnabled && caption == itemCaption)
        return;
    itemEnabled = enabled;
    itemCaption = caption;
    emit connectItemChanged(itemEnabled, itemCaption);
}

void Station::scheduleReconnect()
{
    if (!bClosingDown)
        reconnectTimer.start();
}

bool Station::dueForReport()
{
    // Retried every few seconds, an engine that stays away would fill a journal, or the screen with boxes.
    const QDateTime now = ctx.clock.now();
    const bool repeatDue = lastEngineReport > now || lastEngineReport.secsTo(now) >= timing.unreachableRepeatS;
    if (lastEngineReport.isValid() && !(timing.headless && repeatDue))
        return false;
    lastEngineReport = now;
    return true;
}

void Station::attemptFailed(const std::string& reason)
{
    outageBegins("Cannot reach the " + agwEngine(ctx.settings) + ": " + reason + "; trying again every " +
                 retryText());
    scheduleReconnect();
}

void Station::outageBegins(const std::string& report)
{
    // One report per outage: the retries that follow add nothing a reader needs.
    if (outageSince.isValid())
        return;
    outageSince = ctx.clock.now();
    if (!report.empty())
        ctx.errorLog.HandleError(Failure(Failure::ProtocolError, report));
}

std::string Station::retryText() const
{
    return std::to_string(timing.reconnectDelayMs / 1000) + " s";
}

} // namespace kestrin
