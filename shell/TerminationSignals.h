// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kestrin {

// SIGINT, SIGTERM and SIGHUP delivered as a Qt signal on the event thread. The handler
// only writes the signal number to a pipe, the one thing safe to do there.
// One watcher at a time; the previous handlers return when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    int fds[2] = {-1, -1}; // write end for the handler, read end for the notifier
    QSocketNotifier* notifier = nullptr;
    struct sigaction previousInt{};
    struct sigaction previousTerm{};
    struct sigaction previousHup{};
};

} // namespace kestrin
