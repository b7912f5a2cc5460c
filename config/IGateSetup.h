// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kestrin {

// The Setup dialog's IGate tab as Ok reads it: texts (8-bit) and ticks.
struct IGateEntries {
    std::string servers, passcode, filter, callsign;
    bool tx = false;
    std::string heardMinutes = "30", maxHopsTo = "2", txLimit = "6/10", txPath = "WIDE1-1", statusMinutes = "0";
    bool digiWhenIsDown = false;
    std::string rfToIsFilter, isToRfFilter;
};

IGateEntries igateEntriesOf(const DigiSettings& settings);

// What Ok refuses on the tab: the text, the objectName of the field, and the column from 1 (0: the whole field).
struct IGateProblem {
    std::string text, field;
    std::size_t column = 0;
};

// Checks the tab and writes its values into `applied`; nothing is written when it refuses.
std::optional<IGateProblem> checkIGate(const IGateEntries& entries, DigiSettings& applied);

} // namespace kestrin
