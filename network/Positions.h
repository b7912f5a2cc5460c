// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "errors/Tracer.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

class Clock;

// Stores the position of an "=" report from a digipeater already in the table.
void UpdatePos(const Tracer& tracer, DigiFromTable& digiFrom, const Clock& clock, const std::string& From,
               const std::string& Data);

// Minutes of arc (north, east positive) to the compact texts DDMM.mmN / DDDMM.mmE.
void DecodeMicePos(double dLat, double dLon, std::string& strLat, std::string& strLon);

// An APRS position in minutes of arc, north and east positive.
struct AprsPosition {
    double latitude = 0, longitude = 0;
    bool operator==(const AprsPosition&) const = default;
};

// The position of any APRS position report: "!" and "=" without a timestamp,
// "/" and "@" with one, plain or compressed, and Mic-E, whose latitude stands
// in the destination To. Nothing for a frame that carries none.
std::optional<AprsPosition> aprsPosition(const std::string& To, const std::string& Data);

// What a report says of its station, object or item: where, the symbol, and
// an object's or item's name without its padding. Table and code are 0 when
// the report carries no symbol.
struct AprsReport {
    std::optional<AprsPosition> position;
    char symbolTable = 0, symbolCode = 0;
    std::string_view name;
};

// The reports aprsPosition reads, and objects (";") and items (")") too.
AprsReport aprsReport(std::string_view To, std::string_view Data);

} // namespace kestrin
