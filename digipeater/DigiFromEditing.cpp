// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/DigiFromEditing.h"

namespace kestrin {

// Applies the user's edits to the shared digi-from table and emits changed() after each; a
// callsign not in the table, or a value already set, emits nothing.
void DigiFromEditing::allowRepeatsThrough(const std::string& callsign, bool allowed)
{
    DigiFromEntry* entry = findDigiFrom(digiFrom, callsign);
    if (!entry || entry->bDigiFrom == allowed)
        return;
    entry->bDigiFrom = allowed;
    emit changed();
}

void DigiFromEditing::clearAll()
{
    clearDigiFromTable(digiFrom);
    emit changed();
}

void DigiFromEditing::resetCounters()
{
    resetDigiFromCounters(digiFrom);
    emit changed();
}

} // namespace kestrin
