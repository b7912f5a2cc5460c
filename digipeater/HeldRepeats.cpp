// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/HeldRepeats.h"

#include <algorithm>
#include <random>

namespace kestrin {

// Keeps repeats waiting until their due time. hold() stamps each with delay plus random jitter,
// cancel() drops those with a matching key, and takeDue() or takeAll() moves them out to the
// caller.
HeldRepeats::HeldRepeats(const Clock& clock)
    : jitterMs([random = std::minstd_rand(std::random_device{}())]() mutable {
          return std::uniform_int_distribution<int>(0, MaxJitterMs)(random);
      }),
      clock(clock)
{
}

void HeldRepeats::hold(Repeat repeat, int delaySeconds)
{
    // A delay of 5 s with 1200 ms of jitter falls due 6200 ms from now; the clamp bounds a
    // replaced jitterMs too.
    repeat.dueMs = clock.now().toMSecsSinceEpoch() + delaySeconds * 1000LL + std::clamp(jitterMs(), 0, MaxJitterMs);
    held.push_back(std::move(repeat));
}

bool HeldRepeats::cancel(const std::string& key)
{
    return std::erase_if(held, [&](const Repeat& r) { return r.key == key; }) > 0;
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
    std::ranges::stable_sort(due, {}, &Repeat::dueMs);
    return due;
}

std::vector<HeldRepeats::Repeat> HeldRepeats::takeAll()
{
    return std::exchange(held, {});
}

} // namespace kestrin
