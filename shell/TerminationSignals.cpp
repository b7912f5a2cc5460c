// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace kestrin {

namespace {

// The handler can reach nothing but this descriptor.
volatile sig_atomic_t wakeFd = -1;

void onTerminationSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds a wake-up; nothing else can be done here.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals()
{
    // wakeFd is one variable for the whole process, so a second object would take over the first
    // one's wake-ups.
    if (wakeFd != -1)
        throw std::logic_error("only one TerminationSignals at a time");
    // Both ends are non-blocking: the handler can't stall on a full buffer, and the loop in
    // readSignal ends once the buffer is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    wakeFd = fds[0];
    notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last: wakeFd and the notifier are in place by now, so a signal that arrives at
    // once still finds its way.
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGHUP, &action, &previousHup); // the terminal closed
}

TerminationSignals::~TerminationSignals()
{
    // The old handlers return first, so no later signal makes ours write to a descriptor closed
    // below.
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
    wakeFd = -1;
    delete notifier;
    ::close(fds[0]);
    ::close(fds[1]);
}

void TerminationSignals::readSignal()
{
    char byte = 0;
    // Several signals may wait behind one activation; each byte read gives its own emission.
    while (::read(fds[1], &byte, 1) == 1)
        emit terminationRequested(static_cast<unsigned char>(byte));
}

} // namespace kestrin
