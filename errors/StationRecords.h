// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/RegionTable.h"
#include "errors/EnhancedErrors_Module.h"
#include "errors/Tracer.h"

#include <QString>

namespace kestrin {

// The station's plain records, its clock and its error log: what every layer
// below the repeater is handed, each part by itself. The Context adds the rest.
struct StationRecords {
    StationRecords(const Clock& source, QString dataDir)
        : heldClock(source), clock(heldClock), dataDir(std::move(dataDir)),
          errorLog(errors, clock, this->dataDir, logFailures) {}
    StationRecords(const StationRecords&) = delete;
    StationRecords& operator=(const StationRecords&) = delete;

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
};

} // namespace kestrin
