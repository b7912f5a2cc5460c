// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DecisionTrace.h"
#include "engine/PacketFilter.h"
#include "engine/Repeater.h"
#include "errors/StationRecords.h"

namespace kestrin {

struct Context : StationRecords {
    Context(const Clock& source, QString dataDir) : StationRecords(source, std::move(dataDir)) {}

    DecisionTrace decisions; // listened to only under --explain
    Repeater repeater{settings, digiFrom, regions, clock, tracer, decisions};
    StationPositions stationPositions; // the last heard, while Filter names stations
};

} // namespace kestrin
