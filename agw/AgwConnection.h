// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "agw/Watchdog.h"
#include "transport/Outage.h"
#include "transport/Transport.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <string>

namespace kestrin {

class Clock;
class ErrorLog;
class UserMessages;

// Timer durations and limits, injected so tests can run the set-up in milliseconds.
struct AgwTiming {
    int connectTimeoutMs = 5000; // tmrAGWConnect
    int answerWaitMs = 4000;     // each of the port-information and version requests
    // After a failed attempt or a close by the engine; only the user's Disconnect ends the retries.
    int reconnectDelayMs = 10000;
    // Headless, the engine messages name what was tried and what comes next, and
    // come again every unreachableRepeatS while the engine stays away. Under the
    // windows they keep their own texts and each outage shows one box.
    bool headless = false;
    int unreachableRepeatS = 600;
    // An engine that stops reading: past this many unsent bytes the connection is dropped.
    qint64 sendLimitBytes = 1024 * 1024;
    int engineSilenceMs = 60000; // without a byte from the engine, ask it for its version
    int engineAnswerMs = 10000;  // and without an answer to that, reset the connection
    int stopDrainMs = 3000;      // a stop waits this long for the unsent bytes to leave
};

// The TCP connection to an AGW engine, one state at a time:
//
//   Idle ──start──> Connecting ──connected──> AskingPorts ──"G" or wait──> AskingVersion ──"R" or wait──> Ready
//   Connecting ──error or tmrAGWConnect──> Retrying ──reconnect delay──> Connecting
//   AskingPorts, AskingVersion, Ready ──close, error, reset──> Retrying;  ──disconnectEngine──> Idle
//   any ──stop──> Draining (an open link with bytes unsent) or Closed;  Draining ──sent, close or wait──> Closed
class AgwConnection final : public Transport, public ByteLink, private AgwListener {
    Q_OBJECT

public:
    enum class State { Idle, Connecting, Retrying, AskingPorts, AskingVersion, Ready, Draining, Closed };

    AgwConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                  AgwTiming timing = {});
    ~AgwConnection() override;

    void start() override;
    void disconnectEngine() override;
    void stop() override;
    bool bConnected() const override;
    void setTracing(bool on) override { codec.ShowMonitor(on); }
    bool tracing() const override { return codec.MonitorOn; }
    std::string connectedText() const override;
    State state() const { return current; }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    void AddMonitorLine(const std::string& Text) override { codec.AddMonitorLine(Text); }
    // Throws a Failure while the socket is not connected.
    void send(const std::string& bytes) override;

    void tmrAGWConnect_Timer();

private:
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override;
    void portInfoReceived(const std::string& PortInfoText) override;
    void versionReceived(const std::string& VersionText) override;
    void protocolError() override;

    void attempt();
    void tcpWinsock_Connect();
    void tcpWinsock_DataArrival();
    void tcpWinsock_Close();
    void tcpWinsock_Error(QAbstractSocket::SocketError error);
    void tcpWinsock_BytesWritten(qint64 bytes);
    void answerTimer_Timer();
    void watchdog_Unanswered();

    bool open() const; // the link is up: set-up or ready
    void askVersion();
    void finishSetUp(const std::string& VersionText);
    void closeSocket();
    void stopTimers();
    void reportDrops(); // the frames that did not decode, once the link they came on has ended
    void finishStop();

    // What becomes of the bytes still queued when a connection ends.
    enum class Unsent { Sent, Dropped };
    // Ends an open link: the engine no longer serves it. Reported, and connected
    // again after the reconnect delay, headless or not.
    void resetConnection(const std::string& report, const std::string& panelText, Unsent unsent);
    void connectionLost(const std::string& panelText, Unsent unsent);
    void failAttempt(const std::string& reason);
    bool dueForReport();
    std::string retryText() const;
    std::string agwEngine() const;
    std::string packetEngine() const;

    ErrorLog& log;
    const Clock& clock;
    const DigiSettings& settings;
    UserMessages& messages;
    const AgwTiming timing;

    State current = State::Idle;
    EngineReport told; // what the engine tells during the set-up
    // When an engine message was last shown since the last connection.
    QDateTime lastEngineReport;
    Outage outage;
    qint64 pendingAtStop = 0; // bytes not yet handed to the system since the stop began

public:
    AGW_Code codec;
    QTcpSocket tcpWinsock;
    QTimer tmrAGWConnect;

private:
    QTimer answerTimer; // the wait for a port-information or version answer
    QTimer reconnectTimer;
    QTimer stopTimer; // the stop's wait for the unsent bytes
    Watchdog watchdog;
};

} // namespace kestrin
