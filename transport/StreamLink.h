// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "transport/ByteLink.h"
#include "transport/Outage.h"
#include "transport/Transport.h"

#include <QAbstractSocket>
#include <QTimer>

#include <string>
#include <string_view>
#include <utility>

class QIODevice;

namespace kestrin {

class Clock;
class ErrorLog;

struct LinkTiming {
    int connectTimeoutMs = 5000; // a TCP attempt; a device that opens at once answers at once
    // After a failed attempt or a loss; only the user's Disconnect ends the retries.
    int reconnectDelayMs = 10000;
    // A peer that stops reading: past this many unsent bytes the link is dropped.
    qint64 sendLimitBytes = 1024 * 1024;
    int stopDrainMs = 3000; // a stop waits this long for the unsent bytes to leave
    // Headless, the messages name what was tried and what comes next.
    bool headless = false;
};

// The life of a link over a byte stream, whatever speaks on it: attempts and
// their retries, the outage report, the bounded send buffer and the stop that
// lets the unsent bytes leave. Each link adds how it opens its device, its
// set-up once open, what it reads, and its own words for each failure.
//
//   Idle ──start──> Connecting ──open──> SettingUp ──set up──> Ready
//   Connecting ──error or timeout──> Retrying ──reconnect delay──> Connecting
//   SettingUp, Ready ──close, error, overfill, loseLink──> Retrying;  any of these ──disconnectEngine──> Idle
//   any ──stop──> Draining (an open link with bytes unsent) or Closed;  Draining ──sent, close or wait──> Closed
class StreamLink : public Transport, public ByteLink {
    Q_OBJECT

public:
    enum class Phase { Idle, Connecting, Retrying, SettingUp, Ready, Draining, Closed };

    void start() override;
    void disconnectEngine() override;
    void stop() override;
    bool bConnected() const override { return open(); }
    // Throws a Failure while the device is not connected.
    void send(const std::string& bytes) override;

    Phase phase() const { return current; }

protected:
    // Why an attempt failed or an open link ended, for the link's own words.
    enum class Cause {
        NoAnswer,    // an attempt ran out of time; reason: "no answer within N s"
        Unreachable, // an attempt failed; reason: the device's error
        Closed,      // the peer closed an open link
        Failed,      // an open link failed; reason: the device's error
        StopFailed,  // the device failed while the stop waited for it
        NotReading,  // past the send limit; reason: the bytes that were waiting
    };

    StreamLink(ErrorLog& log, const Clock& clock, const LinkTiming& timing);

    virtual QIODevice& device() = 0;
    // The user's start, or the first: before its attempt.
    virtual void startAsked() {}
    // Begins an attempt on the device: connectToHost, or an open that answers at once.
    virtual void openDevice() = 0;
    // The device opened: what the link clears or sets before opened is emitted.
    virtual void linkOpens() {}
    // After opened, in SettingUp: the link's own set-up, which ends in setUpDone.
    virtual void setUp() = 0;
    virtual void received(std::string_view bytes) = 0;
    // Before an open link closes, by the user's Disconnect or the stop: the goodbye it sends.
    virtual void signOff() {}
    // An open link ends, however: what belonged to it.
    virtual void linkEnds() {}
    // Writes the cause to the error log (beginOutage) and tells the user, in the
    // link's own words; returns the status bar's text for a loss.
    virtual std::string report(Cause cause, const std::string& reason) = 0;
    virtual std::string engineName() const = 0; // as the error log names the peer
    virtual void closeDevice(bool abort);
    // Hands what was written to the system now: a repeat leaves before any subscriber of its frame
    // runs, not at the next pass of the event loop.
    virtual void flushDevice();

    bool open() const { return current == Phase::SettingUp || current == Phase::Ready; }
    // Ready: frames may go. False when a handler of ready has ended the link already.
    bool setUpDone(const EngineReport& report);
    // The device connected, or opened at once: the set-up begins.
    void deviceOpened();
    // The device failed: an attempt, an open link or the stop's wait ends.
    void deviceFailed(const std::string& reason);
    // An attempt that will not come up: told, and retried after the reconnect delay.
    void failAttempt(Cause cause, const std::string& reason);
    // Ends an open link for a cause of the link's own: connected again after the
    // reconnect delay. keepQueued lets what was already queued leave first.
    void loseLink(const std::string& outageReport, const std::string& panelText, bool keepQueued);
    // The peer on a socket: its connect, close, errors and bytes drive the link. A
    // device destroyed while open reports its close: the link's destructor lets go of it first.
    void watchSocket(QAbstractSocket& socket);
    void watchDevice(QIODevice& device);
    // A TCP attempt, held to connectTimeoutMs.
    void connectTo(QAbstractSocket& socket, const std::string& host, const std::string& port);
    void connectTimedOut();

    static void closeSocket(QAbstractSocket& socket, bool abort);

    bool beginOutage(const std::string& report) { return outage.begin(report); }
    std::string cannotReach(const std::string& reason) const;
    std::string retryText() const;
    // The words of a link that has none of its own for a cause: what ended it and when it is tried
    // again, `closer` naming who closed it ("the TNC"); empty for a failed stop, which tells nothing.
    std::string plainReport(Cause cause, const std::string& reason, const std::string& closer) const;

    ErrorLog& log;
    const LinkTiming linkTiming;
    QTimer connectTimer;

private:
    void attempt();
    void deviceClosed();
    void bytesWritten(qint64 bytes);
    void dataArrival();
    void lose(Cause cause, const std::string& reason);
    void endOpenLink(const std::string& panelText, bool keepQueued);
    void stopTimers();
    void finishStop();

    Phase current = Phase::Idle;
    Outage outage;
    qint64 pendingAtStop = 0; // bytes not yet handed to the system since the stop began
    QTimer reconnectTimer;
    QTimer stopTimer; // the stop's wait for the unsent bytes
};

// A stream link and the codec that speaks on it, which writes to the link and
// takes the error log first: frames go out and trace lines come back through it.
template <class Codec>
class CodecLink : public StreamLink {
public:
    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override
    {
        codec.SendUIFrame(From, To, Via, Data, Port, FrameKind);
    }
    void AddMonitorLine(const std::string& Text) override { codec.AddMonitorLine(Text); }
    void setTracing(bool on) override { codec.MonitorOn = on; }
    bool tracing() const override { return codec.MonitorOn; }

    Codec codec;

protected:
    template <class... CodecArgs>
    CodecLink(ErrorLog& log, const Clock& clock, const LinkTiming& timing, CodecArgs&&... codecArgs)
        : StreamLink(log, clock, timing), codec(log, static_cast<ByteLink&>(*this), std::forward<CodecArgs>(codecArgs)...)
    {
        codec.monitorLines = [this](const std::string& line) { emit traceLine(line); };
    }
};

} // namespace kestrin
