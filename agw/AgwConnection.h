// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "agw/PortDescriptions.h"
#include "agw/Watchdog.h"
#include "transport/StreamLink.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <string>

namespace kestrin {

class Clock;
class ErrorLog;
class UserMessages;
namespace test {
class AgwProbe;
}

// Timer durations and limits, injected so tests can run the set-up in milliseconds.
struct AgwTiming : LinkTiming {
    int answerWaitMs = 4000; // each of the port-information and version requests
    // Headless, the engine messages come again every unreachableRepeatS while
    // the engine stays away. Under the windows they keep their own texts and
    // each outage shows one box.
    int unreachableRepeatS = 600;
    int engineSilenceMs = 60000; // without a byte from the engine, ask it for its version
    int engineAnswerMs = 10000;  // and without an answer to that, reset the connection
};

// The TCP connection to an AGW engine on the link's life: its set-up, asking
// for the port list (which storePortDescriptions reads) and the version, and
// its watchdog.
//
//   Idle ──start──> Connecting ──connected──> AskingPorts ──"G" or wait──> AskingVersion ──"R" or wait──> Ready
//   Connecting ──error or tmrAGWConnect──> Retrying ──reconnect delay──> Connecting
//   AskingPorts, AskingVersion, Ready ──close, error, reset──> Retrying;  any of these ──disconnectEngine──> Idle
//   any ──stop──> Draining (an open link with bytes unsent) or Closed;  Draining ──sent, close or wait──> Closed
class AgwConnection final : public CodecLink<AGW_Code>, private AgwListener {
    Q_OBJECT

public:
    enum class State { Idle, Connecting, Retrying, AskingPorts, AskingVersion, Ready, Draining, Closed };

    AgwConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                  AgwTiming timing = {});
    ~AgwConnection() override;

    std::string connectedText() const override;
    State state() const;

private:
    friend class test::AgwProbe; // the tests drive the socket and the attempt's timer

    QIODevice& device() override { return tcpWinsock; }
    void openDevice() override;
    void startAsked() override;
    void linkOpens() override;
    void setUp() override;
    void received(std::string_view bytes) override;
    void signOff() override;
    void linkEnds() override;
    std::string report(Cause cause, const std::string& reason) override;
    std::string engineName() const override;

    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override;
    void portInfoReceived(const std::string& PortInfoText) override;
    void versionReceived(const std::string& VersionText) override;
    void protocolError() override;

    void answerTimer_Timer();
    void watchdog_Unanswered();
    void askVersion();
    void finishSetUp(const std::string& VersionText);
    bool dueForReport();
    std::string packetEngine() const;

    const Clock& clock;
    const DigiSettings& settings;
    UserMessages& messages;
    const AgwTiming timing;

    bool askingPorts = false; // in the set-up: the port list, else the version
    EngineReport told;        // what the engine tells during the set-up
    // When an engine message was last shown since the last connection.
    QDateTime lastEngineReport;

    QTcpSocket tcpWinsock;
    QTimer answerTimer; // the wait for a port-information or version answer
    Watchdog watchdog;
};

} // namespace kestrin
