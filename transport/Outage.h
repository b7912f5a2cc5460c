// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <string>

namespace kestrin {

class Clock;
class ErrorLog;

// An engine out of reach, as the error log tells it: one report when the
// outage begins, however often the retries fail, and one notice when the
// link is back, with how long it was away.
class Outage {
public:
    Outage(ErrorLog& log, const Clock& clock) : log(log), clock(clock) {}

    // True when this begins the outage; an empty report is logged by the caller's own means.
    bool begin(const std::string& report);
    // The link to `engine` is back; says so when it had been away.
    void end(const std::string& engine);

private:
    ErrorLog& log;
    const Clock& clock;
    QDateTime since; // invalid while connected, or before the first failure
};

} // namespace kestrin
