// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "igate/AprsIsCode.h"
#include "transport/StreamLink.h"

#include <QTcpSocket>
#include <QTimer>

#include <string>
#include <vector>

namespace kestrin {

class Clock;
class ErrorLog;
class UserMessages;

namespace igate {

// What the connection needs of the [IGate] settings.
struct AprsIsLogin {
    std::vector<std::string> servers; // "host:port", tried in turn
    std::string call;
    std::string passcode; // empty: computed from the call
    std::string version;
    std::string filter; // sent at login
    bool operator==(const AprsIsLogin&) const = default;
};

struct AprsIsTiming {
    int tickMs = 1000;       // how often the silences are looked at, on the station's clock
    int readTimeoutS = 120;  // no line at all for this long: the connection is dead
    int keepaliveS = 30;     // our own "#" line, so that the server keeps us
};

// The link to an APRS-IS server, on the one link lifecycle: each attempt takes
// the next server of the list, looked up afresh; the set-up is the login, ready
// once the server answers it. A line is sent only while logged in and
// verified: nothing waits for a link that is down.
class AprsIsConnection final : public StreamLink {
    Q_OBJECT

public:
    AprsIsConnection(ErrorLog& log, const Clock& clock, AprsIsLogin login, UserMessages& messages,
                     LinkTiming timing = {}, AprsIsTiming isTiming = {});
    ~AprsIsConnection() override;

    // The line, without CR LF, to APRS-IS; false when it could not go (down, or receive-only).
    bool sendLine(const std::string& line);
    bool verified() const { return loginVerified; }
    const std::string& server() const { return current; }

    std::string connectedText() const override;
    // The station's own frames to APRS-IS, as TNC2 lines.
    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                     int Port, const std::string& FrameKind) override;
    void AddMonitorLine(const std::string&) override {}
    void setTracing(bool on) override { traceOn = on; }
    bool tracing() const override { return traceOn; }

signals:
    void lineReceived(const std::string& line); // a packet line; server comments are kept back

private:
    QIODevice& device() override { return socket; }
    void openDevice() override;
    void linkOpens() override;
    void setUp() override;
    void received(std::string_view bytes) override;
    void linkEnds() override;
    std::string report(Cause cause, const std::string& reason) override;
    std::string engineName() const override;

    void heardLine(std::string_view line);
    void tick();
    void write(const std::string& line);

    const Clock& clock;
    const AprsIsLogin login;
    UserMessages& messages;
    const AprsIsTiming isTiming;
    std::size_t nextServer = 0;
    std::string current; // the server of this attempt
    LineSplitter lines;
    bool loginVerified = false;
    bool toldUnverified = false;
    bool traceOn = false;
    qint64 lastHeard = 0, lastSent = 0; // utc seconds
    QTimer ticker;
    QTcpSocket socket;
};

} // namespace igate
} // namespace kestrin
