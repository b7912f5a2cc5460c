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
    // Zero counts as positive, so the equator gives N and the prime meridian E.
    const char hemisphere = minutesOfArc >= 0 ? positive : negative;
    const float a = static_cast<float>(std::abs(minutesOfArc));
    // For 3092.5 this gives 51 degrees, which leaves 32.5 minutes and the text "5132.50N" at width
    // 2.
    const long degrees = static_cast<long>(a) / 60;
    const float minutes = a - static_cast<float>(degrees * 60);

    std::string text = std::to_string(degrees);
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, width - text.size(), '0');
    char buffer[32];
    // to_chars writes a dot whatever the locale, and no terminating zero, so the text must end at
    // written.ptr.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, minutes, std::chars_format::fixed, 2);
    std::string minutesText(buffer, written.ptr);
    // 5.25 minutes come out as four characters and are padded to "05.25", which keeps the columns
    // fixed.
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
        // Each character has its own passOver, so the loop goes on after a missing one. The throw
        // comes before the multiplication, so a report ending after "#$" yields 2 * 91 + 3 = 185.
        tracer.passOver([&] {
            if (i >= Data.size())
                throw Failure(Failure::InvalidCall, "Invalid procedure call or argument");
            // The cast keeps bytes above 127 from turning negative where char is signed.
            value = value * 91 + (static_cast<unsigned char>(Data[i]) - 33);
        });
    }
    return value;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Degrees and minutes of "DDMM.mmN" (degreeDigits 2) or "DDDMM.mmE" (3), signed by
// the hemisphere. Blanks of an ambiguous position read as 0.
std::optional<double> plainMinutes(std::string_view digits, std::size_t degreeDigits, char positive, char negative)
{
    if (digits.size() != degreeDigits + 6 || digits[degreeDigits + 2] != '.')
        return std::nullopt;
    std::string text(digits);
    const char hemisphere = text.back();
    if (hemisphere != positive && hemisphere != negative)
        return std::nullopt;
    text.pop_back();
    for (char& c : text)
        if (c == ' ')
            c = '0';
    int degrees = 0;
    double minutes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == degreeDigits + 2)
            continue;
        if (!digit(text[i]))
            return std::nullopt;
        const int d = text[i] - '0';
        if (i < degreeDigits)
            degrees = degrees * 10 + d;
        else
            minutes = i < degreeDigits + 2 ? minutes * 10 + d : minutes + d * (i == degreeDigits + 3 ? 0.1 : 0.01);
    }
    const double value = degrees * 60 + minutes;
    return hemisphere == positive ? value : -value;
}

// A plain report starts with a latitude digit, so one of these characters in its place marks the
// compressed form; compressed reports use a to j for the overlays 0 to 9.
bool compressedTable(char c)
{
    return c == '/' || c == '\\' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'j');
}

// The report's position from its first character: plain "DDMM.mmN/DDDMM.mmE" or compressed "/YYYYXXXX".
std::optional<AprsPosition> reportPosition(std::string_view Data, std::size_t at)
{
    if (Data.size() >= at + 19 && !compressedTable(Data[at])) {
        const auto latitude = plainMinutes(Data.substr(at, 8), 2, 'N', 'S');
        const auto longitude = plainMinutes(Data.substr(at + 9, 9), 3, 'E', 'W');
        if (!latitude || !longitude || std::abs(*latitude) > 90 * 60 || std::abs(*longitude) > 180 * 60)
            return std::nullopt;
        return AprsPosition{*latitude, *longitude};
    }
    if (Data.size() < at + 13 || !compressedTable(Data[at]))
        return std::nullopt;
    double y = 0, x = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int a = static_cast<unsigned char>(Data[at + 1 + i]) - 33, b = static_cast<unsigned char>(Data[at + 5 + i]) - 33;
        if (a < 0 || a > 90 || b < 0 || b > 90)
            return std::nullopt;
        y = y * 91 + a;
        x = x * 91 + b;
    }
    const double latitude = 90 - y / 380926, longitude = x / 190463 - 180;
    if (latitude < -90 || longitude > 180)
        return std::nullopt;
    return AprsPosition{latitude * 60, longitude * 60};
}

// Mic-E: latitude digits, message bits, hemispheres and the longitude offset in
// the six destination characters; the longitude in three information bytes.
std::optional<AprsPosition> micePosition(std::string_view To, std::string_view Data)
{
    const std::string_view call = To.substr(0, To.find('-'));
    if (call.size() != 6 || Data.size() < 9)
        return std::nullopt;
    int latDigits[6];
    bool flag[6]; // the upper rows: P-Z, with A-K for the three message bits
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = call[i];
        if (digit(c)) {
            latDigits[i] = c - '0';
            flag[i] = false;
        } else if (c == 'L') {
            latDigits[i] = 0;
            flag[i] = false;
        } else if (c >= 'P' && c <= 'Y') {
            latDigits[i] = c - 'P';
            flag[i] = true;
        } else if (c == 'Z') {
            latDigits[i] = 0;
            flag[i] = true;
        } else if (i < 3 && c >= 'A' && c <= 'J') {
            latDigits[i] = c - 'A';
            flag[i] = true;
        } else if (i < 3 && c == 'K') {
            latDigits[i] = 0;
            flag[i] = true;
        } else {
            return std::nullopt;
        }
    }
    double latitude = (latDigits[0] * 10 + latDigits[1]) * 60 + latDigits[2] * 10 + latDigits[3]
                    + latDigits[4] * 0.1 + latDigits[5] * 0.01;
    if (latitude > 90 * 60)
        return std::nullopt;
    if (!flag[3])
        latitude = -latitude;

    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Data[i]) - 28; };
    int degrees = byte(1);
    if (flag[4])
        degrees += 100;
    if (degrees >= 180 && degrees <= 189)
        degrees -= 80;
    else if (degrees >= 190 && degrees <= 199)
        degrees -= 190;
    int minutes = byte(2);
    if (minutes >= 60)
        minutes -= 60;
    const int hundredths = byte(3);
    if (degrees < 0 || degrees > 179 || minutes < 0 || hundredths < 0 || hundredths > 99)
        return std::nullopt;
    double longitude = degrees * 60 + minutes + hundredths / 100.0;
    if (flag[5])
        longitude = -longitude;
    return AprsPosition{latitude, longitude};
}

} // namespace

std::optional<AprsPosition> aprsPosition(const std::string& To, const std::string& Data)
{
    if (Data.empty())
        return std::nullopt;
    switch (Data[0]) {
    case '!':
    case '=':
        return reportPosition(Data, 1);
    case '/':
    case '@':
        return reportPosition(Data, 8); // after the seven characters of the timestamp
    case '`':
    case '\'':
    case '\x1c':
    case '\x1d':
        return micePosition(To, Data);
    default:
        return std::nullopt;
    }
}

namespace {

// The symbol standing with a report's position from its first character.
void reportSymbol(std::string_view Data, std::size_t at, AprsReport& report)
{
    const bool compressed = compressedTable(Data[at]);
    report.symbolTable = compressed ? Data[at] : Data[at + 8];
    report.symbolCode = compressed ? Data[at + 9] : Data[at + 18];
}

AprsReport reportAt(std::string_view Data, std::size_t at)
{
    AprsReport report;
    report.position = reportPosition(Data, at);
    if (report.position)
        reportSymbol(Data, at, report);
    return report;
}

std::string_view withoutPadding(std::string_view name)
{
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

} // namespace

AprsReport aprsReport(std::string_view To, std::string_view Data)
{
    constexpr std::size_t ObjectName = 9, ObjectReport = 18; // ";" name, "*" or "_", a 7-character time
    if (Data.empty())
        return {};
    switch (Data[0]) {
    case '!':
    case '=':
        return reportAt(Data, 1);
    case '/':
    case '@':
        return reportAt(Data, 8);
    case ';': {
        if (Data.size() < ObjectReport || (Data[10] != '*' && Data[10] != '_'))
            return {};
        AprsReport report = reportAt(Data, ObjectReport);
        report.name = withoutPadding(Data.substr(1, ObjectName));
        return report;
    }
    case ')': {
        const std::size_t end = Data.find_first_of("!_", 1);
        if (end == std::string_view::npos || end < 4 || end > 1 + ObjectName)
            return {};
        AprsReport report = reportAt(Data, end + 1);
        report.name = Data.substr(1, end - 1);
        return report;
    }
    case '`':
    case '\'':
    case '\x1c':
    case '\x1d': {
        AprsReport report;
        report.position = micePosition(To, Data);
        if (report.position) {
            report.symbolCode = Data[7];
            report.symbolTable = Data[8];
        }
        return report;
    }
    default:
        return {};
    }
}

// In-range values give 8 and 9 characters, the same layout UpdatePos copies from a plain report.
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
            // The digits start at 2, after "=" and the table character, with the longitude
            // following at 6.
            double latitude = 90 - base91(tracer, Data, 2) / 380926;
            // An out-of-range value is stored as 0 here, where reportPosition would return
            // nothing.
            if (latitude < -90 || latitude > 90)
                latitude = 0;
            double longitude = base91(tracer, Data, 6) / 190463 - 180;
            if (longitude < -180 || longitude > 180)
                longitude = 0;
            DecodeMicePos(latitude * 60, longitude * 60, lat, lon);
        } else {
            // Not validated: whatever stands there is kept, as the report gave it.
            lat = textPart(Data, 1, 8);
            // The symbol table character at position 9 separates the two texts and is skipped.
            lon = textPart(Data, 10, 9);
        }
        entry->DigiFromLat = lat;
        entry->DigiFromLon = lon;
        entry->DigiFromLast = lastHeardNow(clock);
    });
}

} // namespace kestrin
