// SPDX-License-Identifier: GPL-3.0-or-later
#include "regions/RegionEditing.h"

#include "network/Coordinates.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrin {

namespace {

// Degrees, ".", minutes as 00.00, hemisphere; empty when out of reach of a 32-bit degree count.
std::string dotted(double value, char positive, char negative)
{
    const float a = static_cast<float>(std::fabs(value));
    // Written as a negated "less than" so that NaN is refused along with infinity and large
    // values. The bound is 2 to the power 31, which keeps the cast below in range where long has
    // 32 bits.
    if (!(a < 2147483648.0f))
        return {};
    // 3090.25 gives 51 degrees, and 3090.25 - 3060 leaves 30.25 minutes: "51.30.25N" for a
    // latitude.
    const long degrees = static_cast<long>(a) / 60;
    const float minutes = a - static_cast<float>(degrees * 60);
    char digits[32];
    // to_chars ignores the locale, so the decimal separator is a point everywhere.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, minutes, std::chars_format::fixed, 2);
    if (error != std::errc())
        return {};
    std::string text = std::to_string(degrees) + ".";
    if (end - digits < 5) // one digit before the point
        text += '0';
    text.append(digits, end);
    // Zero takes the positive letter, N or E.
    text += value >= 0 ? positive : negative;
    return text;
}

} // namespace

std::string FormatMapPos(double x, double y)
{
    const std::string latitude = dotted(y, 'N', 'S');
    const std::string longitude = dotted(x, 'E', 'W');
    if (latitude.empty() || longitude.empty())
        return {};
    return latitude + " " + longitude;
}

double wholeMinutes(double minutes)
{
    return std::nearbyint(minutes);
}

bool addRegion(RegionTable& regions, double startX, double startY, double endX, double endY)
{
    // Both corners are written out before a record is touched, so a failure leaves the table as it
    // was.
    const std::string start = FormatMapPos(startX, startY);
    const std::string end = FormatMapPos(endX, endY);
    if (start.empty() || end.empty())
        return false;
    for (RegionRecord& region : regions) {
        // An empty RegionStartX is what marks a record as free, here and in the functions below.
        if (!region.RegionStartX.empty())
            continue;
        // FormatMapPos puts the latitude first, so the record's X fields hold latitudes and its Y
        // fields longitudes, the reverse of startX and startY.
        const auto s = start.find(' '), e = end.find(' ');
        region.RegionStartX = start.substr(0, s);
        region.RegionStartY = start.substr(s + 1);
        region.RegionEndX = end.substr(0, e);
        region.RegionEndY = end.substr(e + 1);
        region.RegiondEnabled = false;
        return true;
    }
    return false;
}

bool deleteRegion(RegionTable& regions, size_t index)
{
    if (index >= regions.size() || regions[index].RegionStartX.empty())
        return false;
    const auto at = regions.begin() + static_cast<std::ptrdiff_t>(index);
    // Closing the gap matters because the readers below stop at the first free record. The last
    // record is then emptied, as the move leaves it duplicated or unspecified.
    std::move(at + 1, regions.end(), at);
    regions.back() = RegionRecord{};
    return true;
}

std::vector<RegionCorners> storedRegions(const RegionTable& regions)
{
    std::vector<RegionCorners> corners;
    for (const RegionRecord& region : regions) {
        if (region.RegionStartX.empty())
            break;
        RegionCorners c{};
        // With the "," added, both reads succeed; unreadable texts give 0.
        CalcIntPos(region.RegionStartX + "," + region.RegionStartY, c.x1, c.y1);
        CalcIntPos(region.RegionEndX + "," + region.RegionEndY, c.x2, c.y2);
        corners.push_back(c);
    }
    return corners;
}

std::vector<std::string> regionRows(const RegionTable& regions)
{
    std::vector<std::string> rows;
    for (const RegionRecord& r : regions) {
        if (r.RegionStartX.empty())
            break;
        // Rows and records share their numbering, so a row's index can be passed to deleteRegion.
        rows.push_back("(" + r.RegionStartX + "," + r.RegionStartY + ")-(" + r.RegionEndX + "," + r.RegionEndY + ")");
    }
    return rows;
}

std::vector<MapMark> stationMarks(const DigiSettings& settings, const DigiFromTable& digiFrom)
{
    std::vector<MapMark> marks;
    if (!settings.Latitude.empty() && !settings.Longitude.empty())
        marks.push_back({settings.Callsign, sConvertPos(settings.Longitude), sConvertPos(settings.Latitude), true});
    for (const DigiFromEntry& entry : digiFrom) {
        if (entry.DigiFrom.empty())
            break;
        // A named entry without a position is only skipped; an entry without a name ends the
        // table.
        if (entry.DigiFromLat.empty() || entry.DigiFromLon.empty())
            continue;
        // The table keeps its positions in compact form, so they are converted to the dotted form
        // first; this station's own settings go to sConvertPos directly.
        marks.push_back({entry.DigiFrom, sConvertPos(compactToDotted(entry.DigiFromLon, LonDegreeDigits)),
                         sConvertPos(compactToDotted(entry.DigiFromLat, LatDegreeDigits)), false});
    }
    return marks;
}

} // namespace kestrin
