// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kiss/KissCode.h"
#include "transport/Outage.h"
#include "transport/Transport.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <string>

namespace kestrin {

class Clock;
class ErrorLog;
class UserMessages;

struct KissTiming {
    int connectTimeoutMs = 5000;  // a TCP attempt; a serial open answers at once
    int reconnectDelayMs = 10000; // after a failed attempt or a loss; only the user's Disconnect ends the retries
    qint64 sendLimitBytes = 1024 * 1024; // a TNC that stops reading: past this the link is dropped
    int stopDrainMs = 3000;              // a stop waits this long for the unsent bytes to leave
    bool headless = false;
};

// A KISS TNC on a TCP port or a serial line, as Interface says at each attempt.
// KISS has no set-up and no probe: the link is ready when it opens, and a TNC
// that goes silent is not told from a quiet channel, so there is no watchdog;
// TCP keepalive finds a peer that is gone.
//
//   Idle ──start──> Connecting ──open──> Ready ──close, error, unplug──> Retrying ──delay──> Connecting
//   Connecting ──error or timeout──> Retrying;  Connecting, Retrying, Ready ──disconnectEngine──> Idle
//   any ──stop──> Draining (bytes unsent) or Closed;  Draining ──sent, close or wait──> Closed
class KissConnection final : public Transport, private ByteLink {
    Q_OBJECT

public:
    enum class State { Idle, Connecting, Retrying, Ready, Draining, Closed };

    KissConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                   KissTiming timing = {});
    ~KissConnection() override;

    void start() override;
    void disconnectEngine() override;
    void stop() override;
    bool bConnected() const override { return current == State::Ready; }
    void setTracing(bool on) override { codec.MonitorOn = on; }
    bool tracing() const override { return codec.MonitorOn; }
    std::string connectedText() const override;
    State state() const { return current; }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    void AddMonitorLine(const std::string& Text) override { codec.AddMonitorLine(Text); }
    const kiss::DropCounts& drops() const { return codec.drops(); }

private:
    void send(const std::string& bytes) override;

    bool serial() const;
    QIODevice& device();
    void attempt();
    void linkOpened();
    void dataArrival();
    void failAttempt(const std::string& reason);
    void linkFailed(const std::string& reason);
    void bytesWritten(qint64 bytes);
    void dropLink(const std::string& report);
    void closeDevice(bool abort);
    void finishStop();
    void reportOutage(const std::string& report);
    void reportDrops();
    std::string tnc() const;
    std::string retryText() const;

    ErrorLog& log;
    const Clock& clock;
    const DigiSettings& settings;
    UserMessages& messages;
    const KissTiming timing;

    State current = State::Idle;
    bool onSerial = false;   // what the current attempt opened
    Outage outage;
    qint64 pendingAtStop = 0;

    QTcpSocket socket;
    QSerialPort serialPort;
    QTimer connectTimer;
    QTimer reconnectTimer;
    QTimer stopTimer;
    KissCode codec;
};

} // namespace kestrin
