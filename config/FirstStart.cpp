// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/FirstStart.h"

namespace kestrin {

// Writes into the caller's objects; settings not assigned here keep the values they came with.
void firstStartValues(DigiSettings& settings, PortEnabled& portEnabled)
{
    settings.Enabled = true;
    // Only index 0 is switched on; entries 1 to 100 stay as passed.
    portEnabled[0] = true;
    settings.EnableWide = true;
    settings.OwnCallInWide = true;
    settings.MaxHops = 3;
    settings.Dupe = 30;
    settings.NewDigisAllowed = true;
}

} // namespace kestrin
