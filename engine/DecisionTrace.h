// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// Hears the steps that decide a frame's outcome (kestrin --explain).
class DecisionListener {
public:
    virtual ~DecisionListener() = default;
    virtual void step(const std::string& text) = 0;
};

// The steps of a decision, told to a listener when one listens. On air nobody
// listens, and the step texts are never built.
class DecisionTrace {
public:
    void listen(DecisionListener* listener) { this->listener = listener; }

    template <class MakeText>
    void step(MakeText&& makeText) const
    {
        if (listener)
            listener->step(makeText());
    }

private:
    DecisionListener* listener = nullptr;
};

} // namespace kestrin
