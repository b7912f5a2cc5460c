// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"

namespace kestrin::test {

// Time stands still at a stored value until a test assigns another or advances it by seconds.
class FakeClock final : public Clock {
public:
    QDateTime time{QDate(2026, 12, 21), QTime(12, 0, 0)};
    QDateTime now() const override { return time; }
    void advance(int seconds) { time = time.addSecs(seconds); }
};

} // namespace kestrin::test
