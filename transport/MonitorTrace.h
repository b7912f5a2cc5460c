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

} // namespace kestrin
