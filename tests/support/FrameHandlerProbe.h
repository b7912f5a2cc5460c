// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digipeater/FrameHandler.h"

namespace kestrin::test {

// Reaches the repeats a handler holds, so that a test can hold and drop them itself.
class FrameHandlerProbe {
public:
    static HeldRepeats& held(FrameHandler& handler) { return handler.held; }
};

} // namespace kestrin::test
