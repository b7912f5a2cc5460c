// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/AgwConnection.h"

#include "base/Clock.h"
#include "base/UserMessages.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>
#include <cctype>

namespace kestrin {

namespace {

// "Connection refused" read inside a sentence; "IPv6 ..." keeps its capitals.
std::string inSentence(std::string reason)
{
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace

AgwConnection::AgwConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings,
                             UserMessages& messages, AgwTiming timing)
    : log(log), clock(clock), settings(settings), messages(messages), timing(timing), outage(log, clock),
      codec(log, *this, *this),
      watchdog(timing.engineSilenceMs, timing.engineAnswerMs)
{
    codec.monitorLines = [this](const std::string& line) { emit traceLine(line); };
    tmrAGWConnect.setInterval(timing.connectTimeoutMs);
    tmrAGWConnect.setSingleShot(true);
    answerTimer.setInterval(timing.answerWaitMs);
    answerTimer.setSingleShot(true);
    reconnectTimer.setInterval(timing.reconnectDelayMs);
    reconnectTimer.setSingleShot(true);
    stopTimer.setInterval(timing.stopDrainMs);
    stopTimer.setSingleShot(true);

    connect(&tmrAGWConnect, &QTimer::timeout, this, &AgwConnection::tmrAGWConnect_Timer);
    connect(&answerTimer, &QTimer::timeout, this, &AgwConnection::answerTimer_Timer);
    connect(&reconnectTimer, &QTimer::timeout, this, [this] {
        if (current == State::Retrying)
            attempt();
    });
    connect(&stopTimer, &QTimer::timeout, this, [this] {
        if (current == State::Draining)
            finishStop();
    });
    connect(&watchdog, &Watchdog::probe, this, [this] {
        if (open())
            continueOnFailure(this->log, [this] { codec.requestVersion(); }); // any bytes in answer will do
    });
    connect(&watchdog, &Watchdog::unanswered, this, &AgwConnection::watchdog_Unanswered);

    connect(&tcpWinsock, &QTcpSocket::connected, this, &AgwConnection::tcpWinsock_Connect);
    connect(&tcpWinsock, &QTcpSocket::readyRead, this, &AgwConnection::tcpWinsock_DataArrival);
    connect(&tcpWinsock, &QTcpSocket::disconnected, this, &AgwConnection::tcpWinsock_Close);
    connect(&tcpWinsock, &QTcpSocket::errorOccurred, this, &AgwConnection::tcpWinsock_Error);
    connect(&tcpWinsock, &QTcpSocket::bytesWritten, this, &AgwConnection::tcpWinsock_BytesWritten);
}

AgwConnection::~AgwConnection()
{
    // A socket destroyed while open reports its close; nothing here may hear it.
    tcpWinsock.disconnect(this);
}

bool AgwConnection::open() const
{
    return current == State::AskingPorts || current == State::AskingVersion || current == State::Ready;
}

bool AgwConnection::bConnected() const
{
    return open();
}

void AgwConnection::start()
{
    if (current == State::Draining || current == State::Closed || open())
        return;
    lastEngineReport = QDateTime(); // asked for, so the next failure is told
    attempt();
}

void AgwConnection::attempt()
{
    current = State::Connecting;
    reconnectTimer.stop();
    tcpWinsock.abort(); // a socket left half-open by an earlier attempt
    emit attempting();
    bool valid = false;
    const quint16 port = QString::fromStdString(settings.IPPort).toUShort(&valid);
    tcpWinsock.connectToHost(QString::fromStdString(settings.IPAddress), valid ? port : 0);
    if (current == State::Connecting)
        tmrAGWConnect.start();
}

void AgwConnection::tmrAGWConnect_Timer()
{
    if (current != State::Connecting)
        return;
    continueOnFailure(log, [&] {
        current = State::Retrying;
        tmrAGWConnect.stop();
        tcpWinsock.abort();
        const std::string wait = std::to_string(timing.connectTimeoutMs / 1000) + " s";
        if (dueForReport())
            messages.show("Kestrin",
                          timing.headless
                              ? "No answer from " + packetEngine() + " within " + wait + ". Trying again in " +
                                    retryText() + "."
                              : "Unable to Connect to AGW. Please ensure that AGW is running and accesible",
                          UserMessages::Icon::Critical);
        failAttempt("no answer within " + wait);
    });
}

void AgwConnection::failAttempt(const std::string& reason)
{
    outage.begin("Cannot reach the " + agwEngine() + ": " + reason + "; trying again every " + retryText());
    reconnectTimer.start();
    emit attemptFailed();
}

void AgwConnection::tcpWinsock_Connect()
{
    if (current != State::Connecting)
        return; // every attempt lets the socket before it go: nothing else connects
    continueOnFailure(log, [&] {
        current = State::AskingPorts;
        told = EngineReport{};
        lastEngineReport = QDateTime();
        outage.end(agwEngine());
        tmrAGWConnect.stop();
        tcpWinsock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        codec.resetIntake();
        watchdog.heard();
        emit opened();
        // The engine's answers arrive as data events; each one moves the set-up on.
        answerTimer.start();
        codec.requestPortInfo();
    });
}

void AgwConnection::tcpWinsock_DataArrival()
{
    continueOnFailure(log, [&] {
        // Always read: an engine whose client stops reading stalls its own decoding.
        const QByteArray bytes = tcpWinsock.readAll();
        if (!open())
            return; // a stop is under way: nothing more is repeated after the unregister
        watchdog.heard();
        codec.ReceiveData(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}

void AgwConnection::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                                     const std::string& Data, int Length, const std::string& FrameType, int Port,
                                     const std::string& PID)
{
    emit frameReceived(ReceivedFrame{From, To, Via, Data, Length, FrameType, Port, PID});
}

void AgwConnection::portInfoReceived(const std::string& PortInfoText)
{
    if (current != State::AskingPorts)
        return;
    answerTimer.stop();
    told.portInfo = PortInfoText;
    askVersion();
}

void AgwConnection::versionReceived(const std::string& VersionText)
{
    if (current != State::AskingVersion)
        return; // the watchdog's probes are answered too
    answerTimer.stop();
    finishSetUp(VersionText);
}

void AgwConnection::answerTimer_Timer()
{
    continueOnFailure(log, [&] {
        if (current == State::AskingPorts)
            askVersion();
        else if (current == State::AskingVersion)
            finishSetUp("");
    });
}

void AgwConnection::askVersion()
{
    current = State::AskingVersion;
    answerTimer.start();
    codec.requestVersion();
}

void AgwConnection::finishSetUp(const std::string& VersionText)
{
    current = State::Ready;
    told.version = VersionText;
    emit ready(told); // the station's first frames go before the registration
    if (current != State::Ready)
        return; // those frames overran the send limit and the link was dropped
    continueOnFailure(log, [&] { codec.bRegisterCallsign(settings.Callsign); });
    // "k" toggles raw reporting in the engines: once per connection.
    continueOnFailure(log, [&] { codec.EnableRawFrames(); });
}

void AgwConnection::protocolError()
{
    // The intake has reported what it dropped; only a fresh connection brings the framing back.
    resetConnection("", "AGW stream out of step - reconnecting", Unsent::Sent);
}

void AgwConnection::watchdog_Unanswered()
{
    if (!open())
        return;
    continueOnFailure(log, [&] {
        resetConnection("The " + agwEngine() + " sent nothing for " + std::to_string(timing.engineSilenceMs / 1000) +
                            " s and did not answer a version request within " +
                            std::to_string(timing.engineAnswerMs / 1000) + " s; connection reset",
                        "AGW not answering - reconnecting", Unsent::Sent);
    });
}

void AgwConnection::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                                const std::string& Data, int Port, const std::string& FrameKind)
{
    codec.SendUIFrame(From, To, Via, Data, Port, FrameKind);
}

void AgwConnection::send(const std::string& bytes)
{
    if (tcpWinsock.state() != QAbstractSocket::ConnectedState)
        throw Failure(Failure::ProtocolError,
                      "Wrong protocol or connection state for the requested transaction or request");
    // An engine that stops reading must not make the station's memory grow: past
    // the limit the connection is dropped. The stop's unregister is always queued.
    if (current != State::Draining &&
        tcpWinsock.bytesToWrite() + static_cast<qint64>(bytes.size()) > timing.sendLimitBytes) {
        const std::string waiting = std::to_string(tcpWinsock.bytesToWrite());
        resetConnection("The " + agwEngine() + " stopped reading: " + waiting +
                            " bytes were waiting to be sent; connection dropped",
                        "AGW not reading - reconnecting", Unsent::Dropped);
        messages.show("Kestrin",
                      "The " + agwEngine() + " has stopped reading what Kestrin sends (" + waiting +
                          " bytes were waiting). The connection was dropped; Kestrin connects again in " +
                          std::to_string(timing.reconnectDelayMs / 1000) + " seconds.",
                      UserMessages::Icon::Exclamation);
        return;
    }
    tcpWinsock.write(bytes.data(), static_cast<qint64>(bytes.size()));
    tcpWinsock.flush(); // a repeat leaves now, not at the next pass of the event loop
}

void AgwConnection::tcpWinsock_Close()
{
    if (current == State::Draining) {
        finishStop(); // the engine went away while the stop waited for it
        return;
    }
    if (!open())
        return; // our own close, already handled
    continueOnFailure(log, [&] {
        outage.begin("The " + agwEngine() + " closed the connection; connecting again in " + retryText());
        // Under the windows a close is no error: the box comes if the engine stays away.
        if (timing.headless && dueForReport())
            messages.show("Kestrin",
                          "The connection was closed by " + packetEngine() + ". Reconnecting in " + retryText() + ".",
                          UserMessages::Icon::Exclamation);
        connectionLost("Not Connected to AGW", Unsent::Dropped);
        reconnectTimer.start();
    });
}

void AgwConnection::tcpWinsock_Error(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the engine closed the connection: the close event follows
    continueOnFailure(log, [&] {
        const bool attempt = current == State::Connecting;
        if (!attempt && !open() && current != State::Draining) {
            tcpWinsock.abort(); // a socket the user's Disconnect has already let go
            return;
        }
        const std::string reason = tcpWinsock.errorString().toStdString();
        if (dueForReport()) {
            if (!timing.headless)
                messages.show("AGW Error",
                              reason +
                                  ". Please ensure that AGW is running an that the IP and Port are set "
                                  "correctly. To connect to AGW select the Connect option from the file menu",
                              UserMessages::Icon::Critical);
            else if (attempt)
                messages.show("Kestrin",
                              "Cannot reach " + packetEngine() + ": " + inSentence(reason) + ". Retrying every " +
                                  retryText() + ".",
                              UserMessages::Icon::Critical);
            else
                messages.show("Kestrin",
                              "The connection to " + packetEngine() + " failed: " + inSentence(reason) +
                                  ". Reconnecting in " + retryText() + ".",
                              UserMessages::Icon::Critical);
        }
        if (attempt) {
            // The next attempt comes after the reconnect delay, with no timeout box as well.
            current = State::Retrying;
            tmrAGWConnect.stop();
            tcpWinsock.abort();
            failAttempt(reason);
            return;
        }
        outage.begin("The connection to the " + agwEngine() + " failed: " + reason + "; connecting again in " +
                     retryText());
        if (current == State::Draining) {
            finishStop();
            return;
        }
        // Ends as a close by the engine would.
        connectionLost("Not Connected to AGW", Unsent::Dropped);
        reconnectTimer.start();
    });
}

void AgwConnection::tcpWinsock_BytesWritten(qint64 bytes)
{
    if (current != State::Draining || pendingAtStop <= 0)
        return; // the unregister itself, written before the wait began
    pendingAtStop -= bytes;
    if (pendingAtStop <= 0)
        finishStop();
}

void AgwConnection::resetConnection(const std::string& report, const std::string& panelText, Unsent unsent)
{
    outage.begin(report);
    connectionLost(panelText, unsent);
    // The frames still buffered belong to the connection just ended.
    codec.resetIntake();
    reconnectTimer.start();
}

void AgwConnection::connectionLost(const std::string& panelText, Unsent unsent)
{
    reportDrops();
    current = State::Retrying;
    stopTimers();
    if (unsent == Unsent::Sent)
        tcpWinsock.disconnectFromHost(); // the repeats already queued still go; the next attempt ends it
    else
        tcpWinsock.abort();
    emit lost(panelText);
}

void AgwConnection::disconnectEngine()
{
    if (!open())
        return;
    continueOnFailure(log, [&] { codec.UnregisterCallsign(settings.Callsign); });
    reportDrops();
    current = State::Idle;
    stopTimers();
    closeSocket();
}

void AgwConnection::stop()
{
    if (current == State::Closed)
        return;
    if (current == State::Draining) {
        finishStop(); // a second stop does not wait
        return;
    }
    const bool wasOpen = open();
    stopTimers();
    if (!wasOpen) {
        current = State::Closed;
        tcpWinsock.abort(); // an attempt still pending
        emit stopped(0);
        return;
    }
    current = State::Draining;
    pendingAtStop = 0;
    continueOnFailure(log, [&] { codec.UnregisterCallsign(settings.Callsign); });
    pendingAtStop = tcpWinsock.bytesToWrite();
    // The wait is a state, not a nested loop: bytesWritten, the close or the timer ends it.
    if (pendingAtStop > 0)
        stopTimer.start();
    else
        finishStop();
}

void AgwConnection::finishStop()
{
    stopTimer.stop();
    const qint64 unsent = std::max<qint64>(0, pendingAtStop);
    reportDrops();
    current = State::Closed;
    if (unsent > 0)
        tcpWinsock.abort();
    else
        closeSocket();
    emit stopped(unsent);
}

void AgwConnection::reportDrops()
{
    if (codec.undecodable() > 0)
        log.AppendNotice("From the " + agwEngine() + ", dropped: " + std::to_string(codec.undecodable()) +
                         " frames that did not decode");
}

void AgwConnection::closeSocket()
{
    tcpWinsock.flush(); // the last frames ("x") leave before the close
    tcpWinsock.disconnectFromHost();
}

void AgwConnection::stopTimers()
{
    for (QTimer* timer : {&tmrAGWConnect, &answerTimer, &reconnectTimer, &stopTimer})
        timer->stop();
    watchdog.stop();
}

bool AgwConnection::dueForReport()
{
    // Retried every few seconds, an engine that stays away would fill a journal, or the screen with boxes.
    const QDateTime now = clock.now();
    const bool repeatDue = lastEngineReport > now || lastEngineReport.secsTo(now) >= timing.unreachableRepeatS;
    if (lastEngineReport.isValid() && !(timing.headless && repeatDue))
        return false;
    lastEngineReport = now;
    return true;
}

std::string AgwConnection::retryText() const
{
    return std::to_string(timing.reconnectDelayMs / 1000) + " s";
}

std::string AgwConnection::connectedText() const
{
    return "Connected to " + settings.IPAddress + " On port " + settings.IPPort;
}

// The engine as the error log names it.
std::string AgwConnection::agwEngine() const
{
    return "AGW engine at " + settings.IPAddress + " port " + settings.IPPort;
}

// The engine as headless messages name it: what was tried.
std::string AgwConnection::packetEngine() const
{
    return "the packet engine at " + settings.IPAddress + ':' + settings.IPPort;
}

} // namespace kestrin
