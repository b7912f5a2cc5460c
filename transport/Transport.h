// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"

#include <QObject>

#include <optional>
#include <string>

namespace kestrin {

// What an engine told of itself while the link was set up. A TNC that has no
// port list and no version leaves both empty.
struct EngineReport {
    std::string portInfo;               // "n;desc0;desc1;...", or empty
    std::optional<std::string> version; // empty text: asked, but no answer came
    std::string engine;                 // what the status bar names when no version is told
};

// What a send on a link that is not open throws.
[[noreturn]] void throwNotOpen();

// A frame heard on the air, as the frame handler takes it.
struct ReceivedFrame {
    std::string From, To, Via, Data;
    int Length = 0; // the bytes the engine delivered for the frame
    std::string FrameType;
    int Port = 1;
    std::string PID; // one byte, only I and UI frames carry it
    bool operator==(const ReceivedFrame&) const = default;
};

// The station's engine, whatever carries the frames. It connects, keeps
// connecting after a loss until disconnected or stopped, and reports each
// change; its own messages to the user and to the error log it writes itself.
class Transport : public QObject, public FrameSender, public MonitorTrace {
    Q_OBJECT

public:
    // An attempt now; later ones follow on their own after each failure or loss.
    virtual void start() = 0;
    // The user's Disconnect: the link closes, or the attempts to reach it end; no attempt follows.
    virtual void disconnectEngine() = 0;
    // The last act: the unsent bytes may leave for a while, then stopped comes,
    // at once when nothing waits. A second stop ends that wait now.
    virtual void stop() = 0;
    virtual bool bConnected() const = 0; // the link is open, set up or not
    virtual void setTracing(bool on) = 0; // trace lines are built only while on
    virtual bool tracing() const = 0;
    virtual std::string connectedText() const = 0; // the status bar's text while the link is open

signals:
    void attempting();                      // each connection attempt, the automatic ones too
    void opened();                          // the link is up; its set-up follows
    void ready(const EngineReport& report); // set up: frames may go
    void frameReceived(const ReceivedFrame& frame);
    void traceLine(const std::string& line);
    void attemptFailed();                      // the next attempt is already due
    void lost(const std::string& reason);      // an open link ended; reason as the status bar shows it
    void stopped(qint64 unsentBytes);          // after stop; 0 when everything left
};

} // namespace kestrin
