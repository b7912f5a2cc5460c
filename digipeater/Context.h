// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/RegionTable.h"
#include "engine/DecisionTrace.h"
#include "engine/PacketFilter.h"
#include "engine/Repeater.h"
#include "errors/EnhancedErrors_Module.h"
#include "errors/Tracer.h"

#include <QString>

namespace kestrin {

// The station's state: the settings record and every table, made once by
// start-up and composed here. Each part is handed only what it uses; a test
// builds a fresh one as its fixture.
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
    ErrorStack errors;
    LogFailures logFailures; // before the error log, which reports through it
    ErrorLog errorLog;
    Tracer tracer{errors, errorLog, "frmMain"}; // the status window's procedures, as the log names them
    DecisionTrace decisions; // listened to only under --explain
    Repeater repeater{settings, digiFrom, regions, clock, tracer, decisions};
    StationPositions stationPositions; // the last heard, while Filter names stations
};

} // namespace kestrin
