// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "base/RegionTable.h"

#include <cstddef>
#include <string>

namespace kestrin {

// Positions as numbers are signed minutes of arc, north and east positive;
// x is the longitude, y the latitude.

struct EarthConstants {
    double R; // kilometres, the mean of the equatorial and polar radii
    double k; // (6356 / 6378)^2: geographic to geocentric latitude
};

constexpr EarthConstants sInit()
{
    return {12734.0 / 2, 40398736.0 / 40678884.0};
}

// Degree digits of the compact and dotted forms.
constexpr std::size_t LatDegreeDigits = 2;
constexpr std::size_t LonDegreeDigits = 3;

// count characters of text from the 0-based position first, fewer (or none)
// where the text ends: frame fields are read by fixed positions.
std::string textPart(const std::string& text, std::size_t first, std::size_t count = std::string::npos);

// DDMM.mmN -> DD.MM.mmN (degreeDigits 2), DDDMM.mmE -> DDD.MM.mmE (3).
std::string compactToDotted(const std::string& text, std::size_t degreeDigits);
// The reverse, applied only when the dot stands after the degree digits.
std::string dottedToCompact(const std::string& text, std::size_t degreeDigits);

// Minutes of one dotted position text; 0 without a hemisphere letter at its end.
float sConvertPos(const std::string& strSource);

// Reads a "lat,lon" or "lon,lat" pair; fails (writing nothing) without a comma.
bool CalcIntPos(const std::string& strSource, float& sPosX, float& sPosY);

// The map code's name for CalcIntPos.
inline bool ExtractPos(const std::string& strSource, float& sPosX, float& sPosY)
{
    return CalcIntPos(strSource, sPosX, sPosY);
}

// Great-circle distance in km between two points given in degrees; writes the
// bearing from start to end (0..360, clockwise from north), except for
// identical points, where the distance is 0 and sBearing is left alone.
float CalculateDistAndBearing(double dStartY, double dStartX, double dEndY, double dEndX, float& sBearing);

// Whether the longitude x lies between x1 and x2 (minutes, edges included),
// the shorter way round: 179E to 179W holds 180 degrees and not 0.
bool lonBetween(float x, float x1, float x2);

// The first used region (from 1) holding the point in minutes, edges included; 0 when none does.
int regionHolding(const RegionTable& regions, float x, float y);

struct DistanceAndBearing {
    float distance = 0; // km
    float bearing = 0;  // degrees, 0 <= bearing < 360
};

// From this station's Latitude/Longitude (dotted) to a digipeater's compact position.
DistanceAndBearing CalcDistToStation(const DigiSettings& settings, const std::string& strLat,
                                     const std::string& strLon);

} // namespace kestrin
