// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// Hears the steps that decide a frame's outcome (kestrin --explain). On air
// nobody listens, and the step texts are never built.
class DecisionTrace {
public:
    virtual ~DecisionTrace() = default;
    virtual void step(const std::string& text) = 0;
};

template <class MakeText>
void traceStep(DecisionTrace* trace, MakeText&& makeText)
{
    if (trace)
        trace->step(makeText());
}

} // namespace kestrin
