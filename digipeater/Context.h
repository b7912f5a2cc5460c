// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "config/DigiSettings.h"
#include "engine/DecisionTrace.h"
#include "engine/HeardList.h"
#include "engine/RateLimit.h"
#include "errors/EnhancedErrors_Module.h"
#include "network/DigiFromTable.h"
#include "regions/RegionTable.h"

#include <QString>

namespace kestrin {

// The settings record and every table, created once by start-up and passed
// by reference; a test builds a fresh one as its fixture.
struct Context {
    Context(const Clock& source, QString dataDir)
        : heldClock(source), clock(heldClock), dataDir(std::move(dataDir)),
          errorLog(errors, clock, this->dataDir, logFailures) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    HeldClock heldClock; // held for the whole of each received frame
    const Clock& clock;
    QString dataDir; // daily frame logs and LogError.Log

    DigiSettings settings;
    RuleTable rules{};
    PortEnabled portEnabled{};
    PortDescriptions portDescriptions{};
    DigiFromTable digiFrom{};
    RegionTable regions{};
    HeardList heard;
    RateLimit rateLimit; // MaxPerSourcePerMinute
    DecisionTrace* trace = nullptr; // listens only under --explain
    ErrorStack errors;
    LogFailures logFailures; // before the error log, which reports through it
    ErrorLog errorLog;
};

} // namespace kestrin
