// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/Positions.h"

#include "base/Clock.h"
#include "network/Coordinates.h"
#include "network/UpdateDigiFrom.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrin {

namespace {

// At least width digits of degrees, then minutes as MM.mm, then the hemisphere letter.
std::string compactText(double minutesOfArc, int width, char positive, char negative)
{
    const char hemisphere = minutesOfArc >= 0 ? positive : negative;
    const float a = static_cast<float>(std::abs(minutesOfArc));
    const long degrees = static_cast<long>(a) / 60;
    const float minutes = a - static_cast<float>(degrees * 60);

    std::string text = std::to_string(degrees);
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, width - text.size(), '0');
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, minutes, std::chars_format::fixed, 2);
    std::string minutesText(buffer, written.ptr);
    if (minutesText.size() < 5) // MM.mm
        minutesText.insert(0, 5 - minutesText.size(), '0');
    return text + minutesText + hemisphere;
}

// Base-91 value of four report characters from the 0-based position first.
// A character the report lacks is a failure logged under UpdatePos; it adds nothing.
double base91(const Tracer& tracer, const std::string& Data, std::size_t first)
{
    double value = 0;
    for (std::size_t i = first; i < first + 4; ++i) {
        tracer.passOver([&] {
            if (i >= Data.size())
                throw Failure(Failure::InvalidCall, "Invalid procedure call or argument");
            value = value * 91 + (static_cast<unsigned char>(Data[i]) - 33);
        });
    }
    return value;
}

} // namespace

void DecodeMicePos(double dLat, double dLon, std::string& strLat, std::string& strLon)
{
    strLat = compactText(dLat, 2, 'N', 'S');
    strLon = compactText(dLon, 3, 'E', 'W');
}

void UpdatePos(const Tracer& tracer, DigiFromTable& digiFrom, const Clock& clock, const std::string& From,
               const std::string& Data)
{
    tracer.run("UpdatePos", [&] {
        if (Data.empty() || Data[0] != '=')
            return;
        DigiFromEntry* entry = findDigiFrom(digiFrom, From);
        if (!entry)
            return; // only digipeaters already heard are placed

        std::string lat, lon;
        if (Data.size() > 1 && Data[1] == '/') {
            double latitude = 90 - base91(tracer, Data, 2) / 380926;
            if (latitude < -90 || latitude > 90)
                latitude = 0;
            double longitude = base91(tracer, Data, 6) / 190463 - 180;
            if (longitude < -180 || longitude > 180)
                longitude = 0;
            DecodeMicePos(latitude * 60, longitude * 60, lat, lon);
        } else {
            // Not validated: whatever stands there is kept, as the report gave it.
            lat = textPart(Data, 1, 8);
            lon = textPart(Data, 10, 9);
        }
        entry->DigiFromLat = lat;
        entry->DigiFromLon = lon;
        entry->DigiFromLast = lastHeardNow(clock);
    });
}

} // namespace kestrin
