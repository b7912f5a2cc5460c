// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <array>
#include <string>

namespace kestrin {

// X fields hold latitudes, Y fields longitudes, as the map editor writes them.
struct RegionRecord {
    std::string RegionStartX;
    std::string RegionStartY;
    std::string RegionEndX;
    std::string RegionEndY;
    bool RegiondEnabled = false;
};

using RegionTable = std::array<RegionRecord, TableSize>;

} // namespace kestrin
