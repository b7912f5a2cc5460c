// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

// Repeats held back by ViscousDelay, as aprx holds them: a copy of the frame
// heard while its repeat waits means another digipeater has taken it, and the
// repeat is dropped; otherwise it leaves when its time is up.
class HeldRepeats {
public:
    struct Repeat {
        std::string key; // From + To + Data, the duplicate check's key
        std::string From, To, TxVia, Data; // Data as heard, as the repeat carries it
        int Port = 0;
        qint64 dueMs = 0;
    };

    explicit HeldRepeats(const Clock& clock);

    // Up to this many milliseconds are added to each hold, so that two viscous
    // digipeaters hearing the same frame do not transmit together. Tests fix it.
    static constexpr int MaxJitterMs = 2000;
    std::function<int()> jitterMs;
    // Told after each change, so that a timer waits for the next due repeat and for nothing else.
    std::function<void()> changed;

    void hold(Repeat repeat, int delaySeconds);
    // True when a repeat with the key was held; it is dropped.
    bool cancel(const std::string& key);
    // The repeats whose time is up, in the order they fall due.
    std::vector<Repeat> takeDue();
    // Every repeat still held, taken at a stop.
    std::vector<Repeat> takeAll();
    bool empty() const { return held.empty(); }
    // How long until the first repeat falls due (0 when one is due already); none when nothing is held.
    std::optional<qint64> msUntilNextDue() const;

private:
    void tell() const
    {
        if (changed)
            changed();
    }

    const Clock& clock;
    std::vector<Repeat> held; // in the order they were held
};

} // namespace kestrin
