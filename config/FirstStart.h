// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

namespace kestrin {

// What the Setup dialog offers when there is no store yet: the sample's
// recommended station, a WIDEn-N digipeater on the engine's first port,
// rather than the store's defaults, under which nothing is repeated.
void firstStartValues(DigiSettings& settings, PortEnabled& portEnabled);

} // namespace kestrin
