// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Repeater.h"
#include "errors/Tracer.h"
#include "support/FakeClock.h"

#include <string>

namespace kestrin::test {

// Keeps the reports an error log would write, without a file.
class RecordingFailures final : public FailureHandler {
public:
    explicit RecordingFailures(const ErrorStack& stack) : stack(stack) {}
    std::string reports;
    int HandleError(const std::exception& failure) override
    {
        reports += failureReport(stack, failure) + "\r\n";
        return 1;
    }

private:
    const ErrorStack& stack;
};

// What the repeat decision reads and keeps: a few plain records over a fake clock.
struct EngineParts {
    FakeClock clock;
    DigiSettings settings;
    RuleTable rules{};
    DigiFromTable digiFrom{};
    RegionTable regions{};
    ErrorStack errors;
    RecordingFailures failures{errors};
    Tracer tracer{errors, failures, "frmMain"};
    DecisionTrace decisions;
    Repeater repeater{settings, digiFrom, regions, clock, tracer, decisions};
};

struct EngineFixture {
    EngineParts ctx;
    FakeClock& clock = ctx.clock;
    std::string errorLogText() const { return ctx.failures.reports; }
};

} // namespace kestrin::test
