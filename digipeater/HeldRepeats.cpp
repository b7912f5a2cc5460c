// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/HeldRepeats.h"

#include <algorithm>
#include <random>

namespace kestrin {

// Keeps repeats in a list until their due time on the clock: hold() stamps and adds one, cancel()
// drops those with a matching key, and takeDue() and takeAll() move them out to the caller.
// Changes are passed on through tell(), so that a timer can be set again from msUntilNextDue().
HeldRepeats::HeldRepeats(const Clock& clock)
    : jitterMs([random = std::minstd_rand(std::random_device{}())]() mutable {
          return std::uniform_int_distribution<int>(0, MaxJitterMs)(random);
      }),
      clock(clock)
{
}

void HeldRepeats::hold(Repeat repeat, int delaySeconds)
{
    // With a delay of 5 s and a jitter of 1200 ms the repeat falls due in 6200 ms.
    repeat.dueMs = clock.now().toMSecsSinceEpoch() + delaySeconds * 1000LL + std::clamp(jitterMs(), 0, MaxJitterMs);
    held.push_back(std::move(repeat));
    tell();
}

bool HeldRepeats::cancel(const std::string& key)
{
    const bool dropped = std::erase_if(held, [&](const Repeat& r) { return r.key == key; }) > 0;
    if (dropped)
        tell();
    return dropped;
}

std::vector<HeldRepeats::Repeat> HeldRepeats::takeDue()
{
    const qint64 now = clock.now().toMSecsSinceEpoch();
    std::vector<Repeat> due;
    std::erase_if(held, [&](Repeat& r) {
        if (r.dueMs > now)
            return false;
        due.push_back(std::move(r));
        return true;
    });
    // Jitter can make a repeat held later fall due first; equal times keep the order of holding.
    std::ranges::stable_sort(due, {}, &Repeat::dueMs);
    tell(); // also after a wake-up that found nothing due yet: the wait is set again
    return due;
}

std::vector<HeldRepeats::Repeat> HeldRepeats::takeAll()
{
    std::vector<Repeat> all = std::exchange(held, {});
    tell();
    return all;
}

std::optional<qint64> HeldRepeats::msUntilNextDue() const
{
    if (held.empty())
        return std::nullopt;
    const qint64 first = std::ranges::min(held, {}, &Repeat::dueMs).dueMs;
    return std::max<qint64>(first - clock.now().toMSecsSinceEpoch(), 0);
}

} // namespace kestrin
