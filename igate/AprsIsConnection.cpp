// SPDX-License-Identifier: GPL-3.0-or-later
#include "igate/AprsIsConnection.h"

#include "base/Clock.h"
#include "base/UserMessages.h"
#include "errors/EnhancedErrors_Module.h"

namespace kestrin::igate {

// Logs in to one APRS-IS server at a time, passes its packet lines on as signals and writes lines
// to it. openDevice picks the server, linkOpens clears what the last link left, setUp sends the
// login, and the server's answer, found in heardLine, completes the set-up. While the link is open
// a ticker compares lastHeard and lastSent with the station's clock, to give up a silent server or
// to send a keepalive.
AprsIsConnection::AprsIsConnection(ErrorLog& log, const Clock& clock, AprsIsLogin login, UserMessages& messages,
                                   LinkTiming timing, AprsIsTiming isTiming)
    : StreamLink(log, clock, timing), clock(clock), login(std::move(login)), messages(messages), isTiming(isTiming)
{
    ticker.setInterval(isTiming.tickMs);
    connect(&ticker, &QTimer::timeout, this, &AprsIsConnection::tick);
    watchSocket(socket);
}

AprsIsConnection::~AprsIsConnection()
{
    // A socket destroyed while open reports its close; nothing here may hear it.
    socket.disconnect(this);
}

std::string AprsIsConnection::engineName() const
{
    return "APRS-IS server " + current;
}

std::string AprsIsConnection::connectedText() const
{
    return "Connected to APRS-IS at " + current + (loginVerified ? "" : " (receive-only)");
}

void AprsIsConnection::openDevice()
{
    // The counter moves on at each attempt, so three servers are taken as 0, 1, 2, 0. The test for
    // an empty list also keeps the modulo from dividing by zero.
    current = login.servers.empty() ? std::string() : login.servers[nextServer++ % login.servers.size()];
    const std::size_t colon = current.rfind(':');
    // connectToHost looks the name up again at each attempt: a server that moved is found.
    connectTo(socket, current.substr(0, colon), colon == std::string::npos ? "14580" : current.substr(colon + 1));
}

void AprsIsConnection::linkOpens()
{
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Half a line left from the last connection would otherwise run into the first line of this
    // one.
    lines.reset();
    loginVerified = false;
    // Both silences start now; with the times of an earlier link the first tick could take the new
    // one for dead.
    lastHeard = lastSent = clock.utcSeconds();
    ticker.start();
}

void AprsIsConnection::setUp()
{
    const std::string code = login.passcode.empty() ? std::to_string(passcode(login.call)) : login.passcode;
    continueOnFailure(log, [&] { write(loginLine(login.call, code, login.version, login.filter)); });
}

void AprsIsConnection::write(const std::string& line)
{
    // The login, the packets and the keepalives go through here, so a line of either kind puts the
    // next keepalive off.
    send(line + "\r\n");
    lastSent = clock.utcSeconds();
}

bool AprsIsConnection::sendLine(const std::string& line)
{
    if (phase() != Phase::Ready || !loginVerified)
        return false;
    bool sent = false;
    continueOnFailure(log, [&] {
        write(line);
        // Set after the write, so an exception out of it leaves the answer false.
        sent = true;
    });
    return sent;
}

void AprsIsConnection::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                                   const std::string& Data, int, const std::string&)
{
    // The data is cut at its first CR or LF, since the rest would reach the server as a line of
    // its own. The result is dropped: a frame that cannot go now is not kept for later.
    sendLine(From + '>' + To + (Via.empty() ? "" : "," + Via) + ':' + Data.substr(0, Data.find_first_of("\r\n")));
}

void AprsIsConnection::received(std::string_view bytes)
{
    lines.feed(bytes, [this](std::string_view line) { heardLine(line); });
}

void AprsIsConnection::heardLine(std::string_view line)
{
    // Comments and empty lines count as signs of life too, so this comes before the line is looked
    // at.
    lastHeard = clock.utcSeconds();
    if (const std::optional<LogResp> answer = parseLogResp(line); answer && phase() == Phase::SettingUp) {
        loginVerified = *answer == LogResp::Verified;
        if (!loginVerified && !toldUnverified) {
            toldUnverified = true;
            messages.show("Kestrin",
                          "APRS-IS did not verify the login of " + login.call +
                              ": check Passcode in the IGate settings. The IGate only receives until then.",
                          UserMessages::Icon::Exclamation);
        }
        // An unverified login completes the set-up as well: packets are then received, while
        // sendLine refuses because loginVerified is false.
        setUpDone(EngineReport{{}, std::nullopt, "APRS-IS"});
        return;
    }
    if (!line.empty() && line.front() != '#')
        emit lineReceived(std::string(line));
}

void AprsIsConnection::tick()
{
    if (!open())
        return;
    const qint64 now = clock.utcSeconds();
    if (now - lastHeard >= isTiming.readTimeoutS) {
        const std::string text = "The " + engineName() + " sent nothing for " + std::to_string(isTiming.readTimeoutS) +
                                 " s; connecting again every " + retryText();
        if (beginOutage(text))
            messages.show("Kestrin", text + ".", UserMessages::Icon::Exclamation);
        loseLink(text, "APRS-IS silent - reconnecting", false);
        // No keepalive goes to a link that was just given up.
        return;
    }
    if (now - lastSent >= isTiming.keepaliveS)
        continueOnFailure(log, [&] { write("# Kestrin keepalive"); });
}

void AprsIsConnection::linkEnds()
{
    ticker.stop();
}

std::string AprsIsConnection::report(Cause cause, const std::string& reason)
{
    const std::string text = plainReport(cause, reason, "the server");
    if (text.empty())
        return {};
    if (beginOutage(text))
        messages.show("Kestrin", text + ".", UserMessages::Icon::Exclamation);
    return "Not Connected to APRS-IS";
}

} // namespace kestrin::igate
