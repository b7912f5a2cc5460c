// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <string>

namespace kestrin {

// Fills descriptions from an AGW engine's port list ("n;desc0;desc1;..."). Text
// that does not start with a number, as a TNC's empty list, changes nothing; the
// count is held to the table and to the descriptions actually received.
void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions);

} // namespace kestrin
