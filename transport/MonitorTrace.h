// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// The raw-traffic trace (Monitored Data); lines are dropped while it is off.
class MonitorTrace {
public:
    virtual ~MonitorTrace() = default;
    virtual void AddMonitorLine(const std::string& text) = 0;
};

// A received frame's lines in the trace, whichever engine delivered it; Length
// counts the bytes the engine delivered.
void traceReceivedFrame(MonitorTrace& trace, int Port, const std::string& Kind, const std::string& From,
                        const std::string& To, int Length, const std::string& Via, const std::string& Data);

} // namespace kestrin
