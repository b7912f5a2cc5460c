// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/Watchdog.h"

namespace kestrin {

Watchdog::Watchdog(int silenceMs, int answerMs) : silenceMs(silenceMs), answerMs(answerMs)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Watchdog::timeout);
}

void Watchdog::heard()
{
    asked = false;
    timer.start(silenceMs);
}

void Watchdog::stop()
{
    timer.stop();
}

// After a probe the single-shot timer is not started again, so unanswered comes once until heard()
// clears asked.
void Watchdog::timeout()
{
    if (asked) {
        emit unanswered();
        return;
    }
    asked = true;
    // Started before the emit, so that a directly connected slot calling heard() or stop() has the
    // last word on the timer.
    timer.start(answerMs);
    emit probe();
}

} // namespace kestrin
