// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/AprsBeacon.h"

#include "transport/FrameSender.h"
#include "base/Text.h"
#include "network/Coordinates.h"

#include <limits>

namespace kestrin {

namespace {

// DDMM.mmH (degreeDigits 2) or DDDMM.mmH (3), within the degrees and minutes of arc.
bool bCompactPosition(const std::string& text, size_t degreeDigits, const char* hemispheres, int maxDegrees)
{
    const size_t d = degreeDigits;
    // With two degree digits, "5230.00N" has 8 characters, its dot at index 4 and the hemisphere
    // letter last.
    if (text.size() != d + 6 || text[d + 2] != '.' || std::string_view(hemispheres).find(text.back()) == std::string_view::npos)
        return false;
    // Checks everything but the last character, so the stoi calls below get digits only and cannot
    // throw.
    for (size_t i = 0; i < d + 5; ++i) {
        if (i != d + 2 && !isDigit(text[i]))
            return false;
    }
    const int degrees = std::stoi(text.substr(0, d));
    const int minutes = std::stoi(text.substr(d, 2));
    // The maximum itself counts only with zero minutes: "9000.00N" passes, "9000.01N" does not.
    return minutes < 60 && (degrees < maxDegrees || (degrees == maxDegrees && text.substr(d, 5) == "00.00"));
}

} // namespace

bool bAprsSymbol(const std::string& text)
{
    if (text.size() != 2)
        return false;
    const char table = text[0];
    const auto code = static_cast<unsigned char>(text[1]);
    const bool tableOk = table == '/' || table == '\\' || isDigit(table) || (table >= 'A' && table <= 'Z');
    return tableOk && code >= 33 && code <= 126;
}

std::optional<std::string> aprsPositionReport(const DigiSettings& s)
{
    const std::string lat = dottedToCompact(s.Latitude, LatDegreeDigits);
    const std::string lon = dottedToCompact(s.Longitude, LonDegreeDigits);
    if (!bCompactPosition(lat, LatDegreeDigits, "NS", 90) || !bCompactPosition(lon, LonDegreeDigits, "EW", 180)
        || !bAprsSymbol(s.BeaconSymbol))
        return std::nullopt;
    // The symbol's two characters stand apart, the table between the coordinates and the code
    // after them. bAprsSymbol has made sure that both exist.
    return "!" + lat + s.BeaconSymbol[0] + lon + s.BeaconSymbol[1] + s.BeaconComment;
}

void AprsBeacon::SendBeacon()
{
    tracer.run("SendBeacon", [&] {
        const DigiSettings& s = settings;
        const auto report = aprsPositionReport(s);
        if (!report)
            throw Failure(Failure::InvalidCall, "APRS beacon not sent: the position " + s.Latitude + " " + s.Longitude
                                                    + " or the symbol " + s.BeaconSymbol + " is not in its form");
        sender.SendUIFrame(trimBlanks(s.SubAlias), AprsBeaconDestination, trimBlanks(s.BeaconPath), *report,
                           s.DigiTxPort + 1, "U");
    });
}

void AprsBeacon::tmrTx_Timer()
{
    if (settings.BeaconInterval <= 0)
        return;
    // Stops at 32767 instead of overflowing.
    if (minutes < std::numeric_limits<int16_t>::max())
        ++minutes;
    if (minutes < settings.BeaconInterval)
        return;
    // Reset before sending, so a beacon that fails waits a whole interval and is not tried again
    // at the next tick.
    minutes = 0;
    beaconed = true;
    SendBeacon();
}

void AprsBeacon::connected()
{
    // An engine that keeps dropping the connection must not put a beacon on the air at every reconnect.
    if (settings.BeaconInterval <= 0 || (beaconed && minutes < settings.BeaconInterval))
        return;
    // The interval starts anew here. With BeaconInterval 30, a reconnect 12 ticks later sends
    // nothing, and the next beacon comes from the timer at tick 30.
    minutes = 0;
    beaconed = true;
    SendBeacon();
}

} // namespace kestrin
