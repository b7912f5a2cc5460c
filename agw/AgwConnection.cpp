// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/AgwConnection.h"

#include "base/Clock.h"
#include "base/UserMessages.h"
#include "errors/EnhancedErrors_Module.h"

#include <cctype>

namespace kestrin {

namespace {

// "Connection refused" read inside a sentence; "IPv6 ..." keeps its capitals.
std::string inSentence(std::string reason)
{
    // The second letter decides: "Host not found" becomes "host not found", while a capital there
    // leaves the text alone. The size test keeps reason[1] in range, and the casts keep negative
    // char values away from the cctype functions.
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace

// The object is its own codec's listener: received() feeds bytes to the codec, which answers
// through portInfoReceived, versionReceived, AGWDecodedPacket or protocolError. Two waits run
// beside this: answerTimer moves the set-up on when a request stays unanswered, and the watchdog
// gives up a link that has gone silent.
AgwConnection::AgwConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings,
                             UserMessages& messages, AgwTiming timing)
    : CodecLink(log, clock, timing, static_cast<AgwListener&>(*this)), clock(clock), settings(settings),
      messages(messages), timing(timing), watchdog(timing.engineSilenceMs, timing.engineAnswerMs)
{
    answerTimer.setInterval(timing.answerWaitMs);
    // Single-shot, because each request starts a wait of its own: setUp for the port list,
    // askVersion for the version.
    answerTimer.setSingleShot(true);
    connect(&answerTimer, &QTimer::timeout, this, &AgwConnection::answerTimer_Timer);
    connect(&watchdog, &Watchdog::probe, this, [this] {
        if (open())
            continueOnFailure(this->log, [this] { codec.requestVersion(); }); // any bytes in answer will do
    });
    connect(&watchdog, &Watchdog::unanswered, this, &AgwConnection::watchdog_Unanswered);
    watchSocket(tcpWinsock);
}

AgwConnection::~AgwConnection()
{
    // A socket destroyed while open reports its close; nothing here may hear it.
    tcpWinsock.disconnect(this);
}

// Derived, not stored: phase() decides, and askingPorts only splits SettingUp in two. The answer
// handlers and answerTimer_Timer test this state, so askingPorts must be right before a request
// goes out.
AgwConnection::State AgwConnection::state() const
{
    switch (phase()) {
    case Phase::Idle:
        return State::Idle;
    case Phase::Connecting:
        return State::Connecting;
    case Phase::Retrying:
        return State::Retrying;
    case Phase::SettingUp:
        return askingPorts ? State::AskingPorts : State::AskingVersion;
    case Phase::Ready:
        return State::Ready;
    case Phase::Draining:
        return State::Draining;
    case Phase::Closed:
        break;
    }
    return State::Closed;
}

void AgwConnection::startAsked()
{
    lastEngineReport = QDateTime(); // asked for, so the next failure is told
}

void AgwConnection::openDevice()
{
    connectTo(tcpWinsock, settings.IPAddress, settings.IPPort);
}

void AgwConnection::linkOpens()
{
    // What the previous connection left behind has to be gone before setUp asks anything. Were
    // askingPorts still false, the port list would be turned away by portInfoReceived.
    askingPorts = true;
    told = EngineReport{};
    // An invalid time makes dueForReport say yes, so the first failure after a working connection
    // is told at once.
    lastEngineReport = QDateTime();
    // Turns off Nagle's algorithm, so small frames leave without waiting for more data.
    tcpWinsock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    codec.resetIntake();
    // Starts the silence count now, so an engine that connects but never sends a byte is noticed
    // too.
    watchdog.heard();
}

// The engine's answers arrive as data events; each one moves the set-up on.
void AgwConnection::setUp()
{
    answerTimer.start();
    codec.requestPortInfo();
}

void AgwConnection::received(std::string_view bytes)
{
    // Counted before decoding: part of a frame, or bytes that do not decode, are a sign of life as
    // well. Done afterwards, it could restart the watchdog of a link that ReceiveData has just
    // ended.
    watchdog.heard();
    codec.ReceiveData(std::string(bytes));
}

void AgwConnection::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                                     const std::string& Data, int Length, const std::string& FrameType, int Port,
                                     const std::string& PID)
{
    // There is no state test here: frames decoded during the set-up are passed on too.
    emit frameReceived(ReceivedFrame{From, To, Via, Data, Length, FrameType, Port, PID});
}

void AgwConnection::portInfoReceived(const std::string& PortInfoText)
{
    // A list that comes after its wait ran out is ignored, as the set-up has moved on;
    // told.portInfo then stays empty.
    if (state() != State::AskingPorts)
        return;
    answerTimer.stop();
    told.portInfo = PortInfoText;
    askVersion();
}

void AgwConnection::versionReceived(const std::string& VersionText)
{
    if (state() != State::AskingVersion)
        return; // the watchdog's probes are answered too
    answerTimer.stop();
    finishSetUp(VersionText);
}

void AgwConnection::answerTimer_Timer()
{
    // Silence does not block the set-up: an engine that answers neither request gets through after
    // two waits, 8 s at the default 4000 ms, with empty port list and version texts.
    continueOnFailure(log, [&] {
        if (state() == State::AskingPorts)
            askVersion();
        else if (state() == State::AskingVersion)
            finishSetUp("");
    });
}

void AgwConnection::askVersion()
{
    // Switched before the request goes out, so that the answer finds state() at AskingVersion.
    askingPorts = false;
    // Started anew, the timer gives the version its full wait, however long the port list took.
    answerTimer.start();
    codec.requestVersion();
}

void AgwConnection::finishSetUp(const std::string& VersionText)
{
    // Stored before setUpDone, which is handed the complete report; when that returns false,
    // neither the registration nor raw reporting is asked for.
    told.version = VersionText;
    // The station's first frames go before the registration; they may overrun the send limit.
    if (!setUpDone(told))
        return;
    continueOnFailure(log, [&] { codec.bRegisterCallsign(settings.Callsign); });
    // "k" toggles raw reporting in the engines: once per connection.
    continueOnFailure(log, [&] { codec.EnableRawFrames(); });
}

void AgwConnection::protocolError()
{
    // The intake has reported what it dropped; only a fresh connection brings the framing back.
    loseLink("", "AGW stream out of step - reconnecting", true);
}

void AgwConnection::watchdog_Unanswered()
{
    if (!open())
        return;
    continueOnFailure(log, [&] {
        loseLink("The " + engineName() + " sent nothing for " + std::to_string(timing.engineSilenceMs / 1000) +
                     " s and did not answer a version request within " +
                     std::to_string(timing.engineAnswerMs / 1000) + " s; connection reset",
                 "AGW not answering - reconnecting", true);
    });
}

void AgwConnection::signOff()
{
    continueOnFailure(log, [&] { codec.UnregisterCallsign(settings.Callsign); });
}

void AgwConnection::linkEnds()
{
    // A wait left running could expire during the next connection and push its set-up on too
    // early.
    answerTimer.stop();
    watchdog.stop();
    // Read before resetIntake below, which sets the count back to zero.
    if (codec.undecodable() > 0)
        log.AppendNotice("From the " + engineName() + ", dropped: " + std::to_string(codec.undecodable()) +
                         " frames that did not decode");
    // The frames still buffered belong to the connection just ended.
    codec.resetIntake();
}

// Words one lost or failed connection for each audience. beginOutage is called for every cause,
// while the message box mostly depends on dueForReport. That call records the time when it says
// yes, so it must be made at most once per report, and only where a message really follows.
std::string AgwConnection::report(Cause cause, const std::string& reason)
{
    const std::string engine = engineName();
    switch (cause) {
    case Cause::NoAnswer:
        if (dueForReport())
            messages.show("Kestrin",
                          timing.headless ? "No answer from " + packetEngine() + " within " +
                                                std::to_string(timing.connectTimeoutMs / 1000) +
                                                " s. Trying again in " + retryText() + "."
                                          : "Unable to Connect to AGW. Please ensure that AGW is running and accesible",
                          UserMessages::Icon::Critical);
        beginOutage(cannotReach(reason));
        return {};
    case Cause::Closed:
        beginOutage("The " + engine + " closed the connection; connecting again in " + retryText());
        // Under the windows a close is no error: the box comes if the engine stays away.
        if (timing.headless && dueForReport())
            messages.show("Kestrin",
                          "The connection was closed by " + packetEngine() + ". Reconnecting in " + retryText() + ".",
                          UserMessages::Icon::Exclamation);
        return "Not Connected to AGW";
    case Cause::NotReading:
        // For this cause `reason` holds a number of bytes, not a sentence.
        beginOutage("The " + engine + " stopped reading: " + reason +
                    " bytes were waiting to be sent; connection dropped");
        // Shown without asking dueForReport, so each such drop is told, and the time of the last
        // engine message stays as it was.
        messages.show("Kestrin",
                      "The " + engine + " has stopped reading what Kestrin sends (" + reason +
                          " bytes were waiting). The connection was dropped; Kestrin connects again in " +
                          std::to_string(timing.reconnectDelayMs / 1000) + " seconds.",
                      UserMessages::Icon::Exclamation);
        return "AGW not reading - reconnecting";
    case Cause::Unreachable:
    case Cause::Failed:
    case Cause::StopFailed:
        break;
    }
    // Separates an attempt that never connected from a connection that broke. Only the headless
    // messages and the outage texts differ by it; the windows show one text for both.
    const bool attempt = cause == Cause::Unreachable;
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
    if (attempt)
        beginOutage(cannotReach(reason)); // the next attempt comes after the reconnect delay, with no timeout box
    else
        beginOutage("The connection to the " + engine + " failed: " + reason + "; connecting again in " +
                    retryText());
    return "Not Connected to AGW";
}

bool AgwConnection::dueForReport()
{
    // Retried every few seconds, an engine that stays away would fill a journal, or the screen with boxes.
    const QDateTime now = clock.now();
    // A last report later than now means the clock was set back; without the first test, messages
    // would stay away until it caught up. With the default 600 s, a message shown at 12:00 is not
    // repeated at 12:05 but is at 12:10.
    const bool repeatDue = lastEngineReport > now || lastEngineReport.secsTo(now) >= timing.unreachableRepeatS;
    // With no valid time the message is due in either mode. Under the windows a valid time blocks
    // further boxes until startAsked or linkOpens clears it.
    if (lastEngineReport.isValid() && !(timing.headless && repeatDue))
        return false;
    // Recorded only when a message is due, so the interval runs from the last message and not from
    // the last failure.
    lastEngineReport = now;
    return true;
}

std::string AgwConnection::connectedText() const
{
    return "Connected to " + settings.IPAddress + " On port " + settings.IPPort;
}

// The engine as the error log names it.
std::string AgwConnection::engineName() const
{
    return "AGW engine at " + settings.IPAddress + " port " + settings.IPPort;
}

// The engine as headless messages name it: what was tried.
std::string AgwConnection::packetEngine() const
{
    return "the packet engine at " + settings.IPAddress + ':' + settings.IPPort;
}

} // namespace kestrin
