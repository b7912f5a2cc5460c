// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// Hands one raw UI frame to the engine. A send on a closed connection throws
// a Failure, which the calling procedure reports.
class FrameSender {
public:
    virtual ~FrameSender() = default;
    virtual void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                             const std::string& Data, int Port, const std::string& FrameKind) = 0;
};

} // namespace kestrin
