// SPDX-License-Identifier: GPL-3.0-or-later
#include "transport/StreamLink.h"

#include "errors/EnhancedErrors_Module.h"

#include <QIODevice>

#include <algorithm>

namespace kestrin {

// Drives one engine link, over a socket or another QIODevice, as a state machine held in
// `current`. start() and the reconnect timer lead to attempt(); the device's signals then bring
// control back through deviceOpened(), dataArrival(), deviceClosed() and deviceFailed(). A failed
// attempt or a lost link goes to Retrying, which arms the timer again, while stop() passes through
// Draining to Closed, from which start() does nothing. The phase is set before the device is
// closed, because closing can call straight back into these handlers, and it is checked again
// where a signal's receiver may have changed it.
StreamLink::StreamLink(ErrorLog& log, const Clock& clock, const LinkTiming& timing)
    : log(log), linkTiming(timing), outage(log, clock)
{
    connectTimer.setInterval(timing.connectTimeoutMs);
    reconnectTimer.setInterval(timing.reconnectDelayMs);
    stopTimer.setInterval(timing.stopDrainMs);
    for (QTimer* timer : {&connectTimer, &reconnectTimer, &stopTimer})
        timer->setSingleShot(true);

    connect(&connectTimer, &QTimer::timeout, this, &StreamLink::connectTimedOut);
    connect(&reconnectTimer, &QTimer::timeout, this, [this] {
        if (current == Phase::Retrying)
            attempt();
    });
    connect(&stopTimer, &QTimer::timeout, this, [this] {
        if (current == Phase::Draining)
            finishStop();
    });
}

void StreamLink::watchSocket(QAbstractSocket& socket)
{
    connect(&socket, &QAbstractSocket::connected, this, &StreamLink::deviceOpened);
    connect(&socket, &QAbstractSocket::disconnected, this, &StreamLink::deviceClosed);
    connect(&socket, &QAbstractSocket::errorOccurred, this, [this, &socket](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) // else the close event follows
            deviceFailed(socket.errorString().toStdString());
    });
    watchDevice(socket);
}

void StreamLink::watchDevice(QIODevice& device)
{
    connect(&device, &QIODevice::readyRead, this, &StreamLink::dataArrival);
    connect(&device, &QIODevice::bytesWritten, this, &StreamLink::bytesWritten);
}

void StreamLink::start()
{
    // While connecting or waiting to retry, a start does go on: it drops the pending attempt and
    // begins a new one at once.
    if (current == Phase::Draining || current == Phase::Closed || open())
        return;
    startAsked();
    attempt();
}

void StreamLink::attempt()
{
    current = Phase::Connecting;
    reconnectTimer.stop();
    closeDevice(true); // whatever an earlier attempt left half-open
    emit attempting();
    // A receiver of attempting() may have disconnected or stopped the link; then no device is
    // opened.
    if (current == Phase::Connecting)
        openDevice();
}

void StreamLink::connectTo(QAbstractSocket& socket, const std::string& host, const std::string& port)
{
    bool valid = false;
    // Text that is no number from 0 to 65535, such as "70000", becomes port 0.
    const quint16 number = QString::fromStdString(port).toUShort(&valid);
    socket.connectToHost(QString::fromStdString(host), valid ? number : 0);
    // connectToHost() can report an error before it returns, which moves the phase to Retrying;
    // the timeout must not start then.
    if (current == Phase::Connecting)
        connectTimer.start();
}

void StreamLink::connectTimedOut()
{
    if (current == Phase::Connecting)
        failAttempt(Cause::NoAnswer, "no answer within " + std::to_string(linkTiming.connectTimeoutMs / 1000) + " s");
}

void StreamLink::failAttempt(Cause cause, const std::string& reason)
{
    continueOnFailure(log, [&] {
        // Set before the abort, so that the signals it raises find neither an attempt nor an open
        // link to report a second time.
        current = Phase::Retrying;
        connectTimer.stop();
        closeDevice(true);
        report(cause, reason);
        reconnectTimer.start();
        emit attemptFailed();
    });
}

void StreamLink::deviceOpened()
{
    if (current != Phase::Connecting)
        return; // every attempt lets the device before it go: nothing else connects
    continueOnFailure(log, [&] {
        current = Phase::SettingUp;
        connectTimer.stop();
        outage.end(engineName());
        linkOpens();
        emit opened();
        // A receiver of opened() may already have ended the link, and the set-up must not run on a
        // closed device.
        if (current == Phase::SettingUp)
            setUp();
    });
}

// Returns false when a receiver of ready() has ended or changed the link, so the caller can tell
// that it must not go on using it.
bool StreamLink::setUpDone(const EngineReport& report)
{
    current = Phase::Ready;
    emit ready(report);
    return current == Phase::Ready;
}

void StreamLink::dataArrival()
{
    continueOnFailure(log, [&] {
        // Always read: a peer whose client stops reading stalls its own decoding.
        const QByteArray bytes = device().readAll();
        // The view points into the local `bytes`, so it is valid only until received() returns.
        if (open()) // a stop is under way: nothing more is repeated after the sign-off
            received(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}

void StreamLink::deviceClosed()
{
    if (current == Phase::Draining) {
        finishStop(); // the peer went away while the stop waited for it
        return;
    }
    if (open()) // else our own close, already handled
        continueOnFailure(log, [&] { lose(Cause::Closed, {}); });
}

// The phase decides what an error means: a failed attempt, a lost link, or the early end of a
// stop. In any other phase it only closes the device and reports nothing.
void StreamLink::deviceFailed(const std::string& reason)
{
    continueOnFailure(log, [&] {
        if (current == Phase::Connecting) {
            failAttempt(Cause::Unreachable, reason);
        } else if (open()) {
            lose(Cause::Failed, reason);
        } else if (current == Phase::Draining) {
            report(Cause::StopFailed, reason);
            finishStop();
        } else {
            closeDevice(true); // a device the user's Disconnect has already let go
        }
    });
}

// Throws when the device is not open, but returns normally when the send limit drops the link: the
// bytes are then discarded, and the caller may find the link in Retrying afterwards.
void StreamLink::send(const std::string& bytes)
{
    QIODevice& out = device();
    auto* const socket = qobject_cast<QAbstractSocket*>(&out);
    if (socket ? socket->state() != QAbstractSocket::ConnectedState : !out.isOpen())
        throwNotOpen();
    // A peer that stops reading must not make the station's memory grow: past
    // the limit the link is dropped. The stop's sign-off is always queued.
    if (current != Phase::Draining &&
        out.bytesToWrite() + static_cast<qint64>(bytes.size()) > linkTiming.sendLimitBytes) {
        // With a limit of 1000 and 900 bytes waiting, 100 more still fit and 101 drop the link.
        // The reason is the count already waiting, 900, which plainReport() puts into its
        // sentence.
        lose(Cause::NotReading, std::to_string(out.bytesToWrite()));
        return;
    }
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    flushDevice();
}

void StreamLink::flushDevice()
{
    if (auto* const socket = qobject_cast<QAbstractSocket*>(&device()))
        socket->flush();
}

void StreamLink::bytesWritten(qint64 bytes)
{
    if (current != Phase::Draining || pendingAtStop <= 0)
        return; // the sign-off itself, written before the wait began
    // Counts down what stop() measured: from 300, writes of 200 and 100 leave 100 and then 0,
    // which ends the stop.
    pendingAtStop -= bytes;
    if (pendingAtStop <= 0)
        finishStop();
}

void StreamLink::lose(Cause cause, const std::string& reason)
{
    // Runs while the device is still open and the phase unchanged; endOpenLink() alters both.
    linkEnds();
    endOpenLink(report(cause, reason), false);
}

// For a caller that brings its own texts. The outage begins even when outageReport is empty, which
// only keeps it out of the log; panelText goes out with lost().
void StreamLink::loseLink(const std::string& outageReport, const std::string& panelText, bool keepQueued)
{
    linkEnds();
    outage.begin(outageReport);
    endOpenLink(panelText, keepQueued);
}

void StreamLink::endOpenLink(const std::string& panelText, bool keepQueued)
{
    // Comes before the close, so that the disconnected signal does not count as a second loss.
    current = Phase::Retrying;
    stopTimers();
    closeDevice(!keepQueued); // what was queued goes; the next attempt ends it
    reconnectTimer.start();
    emit lost(panelText);
}

void StreamLink::disconnectEngine()
{
    if (current == Phase::Connecting || current == Phase::Retrying) {
        // Away: nothing is set up to undo, and the retries end here.
        current = Phase::Idle;
        stopTimers();
        closeDevice(true);
        return;
    }
    if (!open())
        return;
    // The sign-off needs the open device, and the close without abort below lets its bytes leave.
    signOff();
    linkEnds();
    current = Phase::Idle;
    stopTimers();
    closeDevice(false);
}

void StreamLink::stop()
{
    if (current == Phase::Closed)
        return;
    if (current == Phase::Draining) {
        finishStop(); // a second stop does not wait
        return;
    }
    const bool wasOpen = open();
    stopTimers();
    if (!wasOpen) {
        current = Phase::Closed;
        closeDevice(true); // an attempt still pending
        emit stopped(0);
        return;
    }
    // Draining comes before the sign-off so that send() exempts it from the limit. pendingAtStop
    // stays 0 until the sign-off is queued, so bytes written meanwhile cannot end the stop early.
    current = Phase::Draining;
    pendingAtStop = 0;
    signOff();
    linkEnds();
    pendingAtStop = device().bytesToWrite();
    // The wait is a state, not a nested loop: bytesWritten, the close or the timer ends it.
    if (pendingAtStop > 0)
        stopTimer.start();
    else
        finishStop();
}

void StreamLink::finishStop()
{
    stopTimer.stop();
    // Above 0 when the timer, an error or the peer's close ended the wait: 300 pending with 200
    // written gives stopped(100), and the rest is aborted.
    const qint64 unsent = std::max<qint64>(0, pendingAtStop);
    current = Phase::Closed;
    closeDevice(unsent > 0);
    emit stopped(unsent);
}

// Only a socket knows the difference: with abort it drops its queue, without it the queue may
// still drain. Another device is closed the same way in both cases.
void StreamLink::closeDevice(bool abort)
{
    QIODevice& d = device();
    if (auto* const socket = qobject_cast<QAbstractSocket*>(&d))
        closeSocket(*socket, abort);
    else if (d.isOpen())
        d.close();
}

void StreamLink::closeSocket(QAbstractSocket& socket, bool abort)
{
    if (abort) {
        socket.abort();
        return;
    }
    socket.flush(); // the last frames leave before the close
    // Returns at once; the socket closes after its queued bytes are written, so disconnected() may
    // come much later.
    socket.disconnectFromHost();
}

void StreamLink::stopTimers()
{
    for (QTimer* timer : {&connectTimer, &reconnectTimer, &stopTimer})
        timer->stop();
}

std::string StreamLink::cannotReach(const std::string& reason) const
{
    return "Cannot reach the " + engineName() + ": " + reason + "; trying again every " + retryText();
}

std::string StreamLink::plainReport(Cause cause, const std::string& reason, const std::string& closer) const
{
    // `reason` is a sentence part for most causes but a byte count for NotReading, and `closer` is
    // used for Closed alone. StopFailed gives an empty text.
    switch (cause) {
    case Cause::NoAnswer:
    case Cause::Unreachable:
        return cannotReach(reason);
    case Cause::Closed:
        return "The link to the " + engineName() + " ended: " + closer + " closed the connection; connecting again every " +
               retryText();
    case Cause::Failed:
        return "The link to the " + engineName() + " ended: " + reason + "; connecting again every " + retryText();
    case Cause::NotReading:
        return "The " + engineName() + " stopped reading: " + reason +
               " bytes were waiting to be sent; link dropped; connecting again every " + retryText();
    case Cause::StopFailed:
        break;
    }
    return {};
}

std::string StreamLink::retryText() const
{
    // Whole seconds, rounded down: 10000 ms reads "10 s" and 1500 ms reads "1 s".
    return std::to_string(linkTiming.reconnectDelayMs / 1000) + " s";
}

} // namespace kestrin
