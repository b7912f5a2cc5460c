// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "errors/EnhancedErrors_Module.h"
#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"

#include <string>
#include <vector>

namespace kestrin::test {

// Stands in for the sending side and the monitor, keeping in memory what a caller hands over. Each
// successful send becomes one record in call order, and the defaulted comparison covers all its
// fields, so a test can compare whole lists.
struct SentFrame {
    std::string From, To, Via, Data;
    int Port;
    std::string FrameKind;
    bool operator==(const SentFrame&) const = default;
};

class RecordingSender final : public FrameSender {
public:
    std::vector<SentFrame> frames;
    bool failing = false; // as a send on a closed connection
    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override
    {
        // Throws before recording, so frames holds only the sends that went through.
        if (failing)
            throw Failure(Failure::ProtocolError, "Connection is not open");
        frames.push_back({From, To, Via, Data, Port, FrameKind});
    }
};

class RecordingMonitor final : public MonitorTrace {
public:
    std::vector<std::string> lines;
    void AddMonitorLine(const std::string& text) override { lines.push_back(text); }
};

} // namespace kestrin::test
