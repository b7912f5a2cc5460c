// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "errors/Tracer.h"

#include <string>

namespace kestrin {

class Clock;

// The current local time as DigiFromLast holds it.
std::string lastHeardNow(const Clock& clock);

// Credits the last repeater of a heard frame in the table; true when an entry was credited.
bool UpdateDigiFrom(const Tracer& tracer, DigiFromTable& digiFrom, const DigiSettings& settings, const Clock& clock,
                    const std::string& Via, const std::string& Data);

} // namespace kestrin
