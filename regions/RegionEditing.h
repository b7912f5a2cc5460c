// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/RegionTable.h"

#include <string>
#include <vector>

namespace kestrin {

// Map coordinates in minutes (x the longitude, y the latitude) as the
// latitude text, a blank and the longitude text: 51.30.25N 0.10.50W.
// Empty when they cannot be written.
std::string FormatMapPos(double x, double y);

// A pointer position in whole minutes; halves go to the even neighbour.
double wholeMinutes(double minutes);

// Stores the region dragged from (startX, startY) to (endX, endY) in the
// first free record. False, storing nothing, when every record is in use
// or a corner cannot be written.
bool addRegion(RegionTable& regions, double startX, double startY, double endX, double endY);

// Removes the used record at index; the records after it move up, so that
// the used ones still end at the first free one. False when index is not in use.
bool deleteRegion(RegionTable& regions, size_t index);

struct RegionCorners {
    float x1, y1; // where the drag started
    float x2, y2;
};

// The corners of the records in use, in table order.
std::vector<RegionCorners> storedRegions(const RegionTable& regions);

// The Setup dialog's region list: a row for each record in use, up to the
// first free one, as "(startX,startY)-(endX,endY)".
std::vector<std::string> regionRows(const RegionTable& regions);

// A station drawn on the map, so that regions are drawn around the real network.
struct MapMark {
    std::string label; // its callsign
    double x = 0, y = 0; // minutes, x the longitude
    bool own = false; // this station
};

// This station where its position is set, then each digipeater of the table
// with a known position, in table order up to its first unused entry.
std::vector<MapMark> stationMarks(const DigiSettings& settings, const DigiFromTable& digiFrom);

} // namespace kestrin
