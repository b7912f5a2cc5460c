// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/BeaconSchedule.h"

#include "base/Clock.h"
#include "base/Text.h"
#include "transport/FrameSender.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kestrin {

BeaconSchedule::BeaconSchedule(const Tracer& tracer, const DigiSettings& settings, const Clock& clock,
                               FrameSender& sender)
    : tracer(tracer), settings(settings), clock(clock), sender(sender)
{
    // Each run of due() works out the next wait and starts the timer anew.
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may wake early, before the beacon is due
    connect(&timer, &QTimer::timeout, this, &BeaconSchedule::due);
}

void BeaconSchedule::load()
{
    // Entry 0 of the table is not read, and lines that do not parse are left out. The lowest
    // possible due time makes each beacon due at the first run of due() with its port up.
    scheduled.clear();
    for (int n = 1; n < TableSize; ++n) {
        std::string why;
        if (const auto line = parseBeaconLine(settings.Beacons[static_cast<size_t>(n)], why))
            scheduled.push_back({n, *line, std::numeric_limits<qint64>::min()});
    }
}

// Due times outlive a lost link, so reconnecting sends what fell due meanwhile but does not repeat
// a beacon whose interval is still running.
void BeaconSchedule::connected()
{
    linked = true;
    due();
}

void BeaconSchedule::lost()
{
    linked = false;
    timer.stop();
}

void BeaconSchedule::due()
{
    if (!linked)
        return;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    std::optional<qint64> next;
    for (Scheduled& beacon : scheduled) {
        // A beacon passed over here has no part in the next wait either, so the timer is not set
        // on its account.
        if (portUp && !portUp(beacon.line.port + 1))
            continue; // due as it was, once its link is back
        // Widened before multiplying, as an int of milliseconds would overflow after some 24 days.
        const qint64 interval = qint64{beacon.line.every} * 60000;
        // A clock set back does not hold a beacon back by more than its interval.
        beacon.dueMs = std::min(beacon.dueMs, now + interval);
        if (beacon.dueMs <= now) {
            // Counted from now, not from the missed time: a 30 minute beacon due at 10:00 but
            // reached at 12:10 goes out once, then again at 12:40.
            beacon.dueMs = now + interval;
            send(beacon);
        }
        next = std::min(next.value_or(beacon.dueMs), beacon.dueMs);
    }
    if (next)
        timer.start(static_cast<int>(std::max<qint64>(*next - now, 0)));
    else
        timer.stop();
}

void BeaconSchedule::send(const Scheduled& beacon)
{
    tracer.run("SendBeacon", [&] {
        std::string why;
        // Built at each sending, so it takes the settings and time of that moment.
        const auto info = beaconInfo(beacon.line, settings, clock.now(), why);
        if (!info)
            throw Failure(Failure::InvalidCall, "Beacon " + std::to_string(beacon.number) + " not sent: " + why);
        const int port = beacon.line.port + 1;
        sender.SendUIFrame(trimBlanks(subAliasOf(settings, port)), AprsBeaconDestination, beacon.line.path, *info,
                           port, "U");
    });
}

} // namespace kestrin
