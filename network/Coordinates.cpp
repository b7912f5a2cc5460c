// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/Coordinates.h"

#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace kestrin {

namespace {

// The leading decimal number of text ("." as the point, whatever the locale); 0 when there is none.
double leadingNumber(std::string_view text)
{
    double value = 0;
    // Parsing stops at the first character that does not fit, so "12abc" gives 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    (void)end;
    return error == std::errc() ? value : 0;
}

bool isHemisphere(char c)
{
    return c == 'N' || c == 'S' || c == 'E' || c == 'W';
}

} // namespace

std::string textPart(const std::string& text, std::size_t first, std::size_t count)
{
    // substr throws when first lies past the end; a short frame field must read as empty instead.
    if (first >= text.size())
        return {};
    return text.substr(first, count);
}

std::string compactToDotted(const std::string& text, std::size_t degreeDigits)
{
    return textPart(text, 0, degreeDigits) + "." + textPart(text, degreeDigits);
}

std::string dottedToCompact(const std::string& text, std::size_t degreeDigits)
{
    // Text already compact passes unchanged: "5230.00N" has a 3, not a dot, at index 2.
    if (text.size() <= degreeDigits || text[degreeDigits] != '.')
        return text;
    return textPart(text, 0, degreeDigits) + textPart(text, degreeDigits + 1);
}

float sConvertPos(const std::string& strSource)
{
    if (strSource.empty() || !isHemisphere(strSource.back()))
        return 0;
    const std::string_view head(strSource.data(), strSource.size() - 1);
    double minutes = 0;
    // The first dot parts degrees from minutes, and a second one is the decimal point: "52.30.50N"
    // gives 60 * 52 + 30.5 = 3150.5. Without a dot the whole number is degrees.
    if (const auto dot = head.find('.'); dot != std::string_view::npos)
        minutes = 60 * leadingNumber(head.substr(0, dot)) + leadingNumber(head.substr(dot + 1));
    else
        minutes = 60 * leadingNumber(head);
    if (strSource.back() == 'W' || strSource.back() == 'S')
        minutes = -minutes;
    return static_cast<float>(minutes);
}

bool CalcIntPos(const std::string& strSource, float& sPosX, float& sPosY)
{
    const auto comma = strSource.find(',');
    if (comma == std::string::npos)
        return false;
    std::string first = trimBlanks(strSource.substr(0, comma));
    std::string second = trimBlanks(strSource.substr(comma + 1));
    // After the swap first holds the longitude: "52.30.00N,013.24.00E" gives x 804 and y 3150.
    // When the first part ends in neither N nor S, it is taken as the longitude already.
    if (!first.empty() && (first.back() == 'N' || first.back() == 'S'))
        std::swap(first, second);
    sPosX = sConvertPos(first);
    sPosY = sConvertPos(second);
    return true;
}

float CalculateDistAndBearing(double dStartY, double dStartX, double dEndY, double dEndX, float& sBearing)
{
    if (dStartY == dEndY && dStartX == dEndX)
        return 0;
    constexpr EarthConstants earth = sInit();
    constexpr double pi = std::numbers::pi;
    constexpr double r = pi / 180;

    // Latitudes become geocentric, so the spherical formulas below can be used with the mean
    // radius.
    const double g1 = std::atan(earth.k * std::tan(r * dStartY));
    const double g2 = std::atan(earth.k * std::tan(r * dEndY));
    const double l1 = r * dStartX;
    const double l2 = r * dEndX;

    // Rounding can carry e just past +-1 for very close or antipodal points.
    const double e = std::clamp(std::cos(l1 - l2) * std::cos(g1) * std::cos(g2) + std::sin(g2) * std::sin(g1), -1.0, 1.0);
    // The angle between the points at the earth's centre, in radians; times the radius it is the
    // distance.
    const double d = std::acos(e);

    const double y = std::sin(l2 - l1) * std::cos(g2) * std::cos(g1);
    const double x = std::sin(g2) - std::cos(d) * std::sin(g1);
    // y and x share the factor sin(d) * cos(g1), so y / x is the tangent of the bearing. atan of
    // the absolute value gives an angle within 0 to 90 degrees, and the signs then place it: 30
    // degrees with both negative becomes 150, then -150, then 210.
    double b = x == 0 ? pi / 2 : std::atan(std::abs(y / x));
    if (x < 0)
        b = pi - b;
    if (y < 0)
        b = -b;
    if (b < 0)
        b += 2 * pi;
    sBearing = static_cast<float>(b * 180 / pi);
    return static_cast<float>(d * earth.R);
}

DistanceAndBearing CalcDistToStation(const DigiSettings& settings, const std::string& strLat, const std::string& strLon)
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both pairs hold a comma, so neither read can fail.
    CalcIntPos(settings.Latitude + "," + settings.Longitude, x1, y1);
    CalcIntPos(compactToDotted(strLat, LatDegreeDigits) + "," + compactToDotted(strLon, LonDegreeDigits), x2, y2);
    DistanceAndBearing result;
    result.distance = CalculateDistAndBearing(y1 / 60.0, x1 / 60.0, y2 / 60.0, x2 / 60.0, result.bearing);
    // A bearing a hair under 360 can round up to 360 when it is cast to float.
    if (result.bearing == 360)
        result.bearing = 0;
    return result;
}

bool lonBetween(float x, float x1, float x2)
{
    constexpr float HalfTurn = 180 * 60;
    const float west = std::min(x1, x2), east = std::max(x1, x2);
    if (east - west <= HalfTurn)
        return west <= x && x <= east;
    return x >= east || x <= west; // across the 180th meridian
}

int regionHolding(const RegionTable& regions, float x, float y)
{
    int n = 0;
    for (const RegionRecord& region : regions) {
        if (region.RegionStartX.empty())
            break;
        ++n;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        CalcIntPos(region.RegionStartX + "," + region.RegionStartY, x1, y1);
        CalcIntPos(region.RegionEndX + "," + region.RegionEndY, x2, y2);
        if (std::min(y1, y2) <= y && y <= std::max(y1, y2) && lonBetween(x, x1, x2))
            return n;
    }
    return 0;
}

} // namespace kestrin
