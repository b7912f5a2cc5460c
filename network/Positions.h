// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "errors/Tracer.h"

#include <string>

namespace kestrin {

class Clock;

// Stores the position of an "=" report from a digipeater already in the table.
void UpdatePos(const Tracer& tracer, DigiFromTable& digiFrom, const Clock& clock, const std::string& From,
               const std::string& Data);

// Minutes of arc (north, east positive) to the compact texts DDMM.mmN / DDDMM.mmE.
void DecodeMicePos(double dLat, double dLon, std::string& strLat, std::string& strLon);

} // namespace kestrin
