// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DigiFromTable.h"

namespace kestrin {

DigiFromEntry* findDigiFrom(DigiFromTable& table, const std::string& callsign)
{
    if (callsign.empty())
        return nullptr; // would "find" the first unused entry
    for (DigiFromEntry& entry : table) {
        // The match is exact, case included; the pointer leads into the table itself, so the
        // caller can change the entry in place.
        if (entry.DigiFrom == callsign)
            return &entry;
    }
    return nullptr;
}

void clearDigiFromTable(DigiFromTable& table)
{
    for (DigiFromEntry& entry : table) {
        // Saved first, because assigning an empty entry wipes every field, DigiFromLast included.
        const std::string last = std::move(entry.DigiFromLast);
        entry = {};
        entry.DigiFromLast = last;
    }
}

void resetDigiFromCounters(DigiFromTable& table)
{
    for (DigiFromEntry& entry : table)
        entry.DigiHrdTime = 0;
}

} // namespace kestrin
