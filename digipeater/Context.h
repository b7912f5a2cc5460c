// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DecisionTrace.h"
#include "engine/Repeater.h"
#include "errors/StationRecords.h"

namespace kestrin {

struct Context : StationRecords {
    Context(const Clock& source, QString dataDir) : StationRecords(source, std::move(dataDir)) {}

    DecisionTrace decisions; // listened to only under --explain
    Repeater repeater{settings, digiFrom, regions, clock, tracer, decisions};
};

} // namespace kestrin
