// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/AprsBeacon.h"

#include "transport/FrameSender.h"
#include "base/Text.h"
#include "network/Coordinates.h"
#include "base/StrParse.h"

#include <algorithm>

#include <limits>

namespace kestrin {

namespace {

// DDMM.mmH (degreeDigits 2) or DDDMM.mmH (3), within the degrees and minutes of arc.
bool bCompactPosition(const std::string& text, size_t degreeDigits, const char* hemispheres, int maxDegrees)
{
    // With two degree digits "5130.00N" is 8 characters long, the dot at index 4 and the
    // hemisphere last.
    const size_t d = degreeDigits;
    if (text.size() != d + 6 || text[d + 2] != '.' || std::string_view(hemispheres).find(text.back()) == std::string_view::npos)
        return false;
    // Everything but the dot and the hemisphere must be a digit, so the conversions below cannot
    // throw.
    for (size_t i = 0; i < d + 5; ++i) {
        if (i != d + 2 && !isDigit(text[i]))
            return false;
    }
    const int degrees = std::stoi(text.substr(0, d));
    const int minutes = std::stoi(text.substr(d, 2));
    // The largest degree is allowed only with zero minutes: "9000.00N" passes and "9000.01N" does
    // not.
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
    // The code must be a visible ASCII character, so a blank is refused: "/#" passes, "/ " does
    // not.
    return tableOk && code >= 33 && code <= 126;
}

namespace {

// "DDMM.mmN/DDDMM.mmW#": the position with the symbol's table and code between and after.
std::optional<std::string> positionField(const std::string& latitude, const std::string& longitude,
                                         const std::string& symbol)
{
    const std::string lat = dottedToCompact(latitude, LatDegreeDigits);
    const std::string lon = dottedToCompact(longitude, LonDegreeDigits);
    // The converted texts are checked here, so a setting in the wrong form ends as no position.
    // The symbol's length is checked too, before its two characters are indexed below.
    if (!bCompactPosition(lat, LatDegreeDigits, "NS", 90) || !bCompactPosition(lon, LonDegreeDigits, "EW", 180)
        || !bAprsSymbol(symbol))
        return std::nullopt;
    // 51.30.00N, 000.10.00W and "/#" give "5130.00N/00010.00W#".
    return lat + symbol[0] + lon + symbol[1];
}

// Printable ASCII without the characters APRS keeps for itself (| and ~).
bool bAprsText(const std::string& text)
{
    // The range ends at '}', one below '~', so only '|' needs a test of its own. Bytes outside
    // ASCII fail, and an empty text passes.
    return std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '}' && c != '|'; });
}

constexpr size_t MaxComment = 43; // the longest comment a position or object report carries
// Counts the text alone, without the '>' that beaconInfo puts before it.
constexpr size_t MaxStatus = 62;
// Shorter names are padded to this width in beaconInfo.
constexpr size_t MaxObjectName = 9;
constexpr long MaxPath = 8; // digipeaters an AX.25 frame names

// An AX.25 address as a path names it: up to six letters or digits, and an SSID 0-15.
bool bAddress(const std::string& text)
{
    // "WIDE2-1" splits into "WIDE2" and "1". Without a dash the whole text is the call; a second
    // dash falls into the SSID and fails its digit test.
    const size_t dash = text.find('-');
    const std::string call = text.substr(0, dash);
    const bool callOk = !call.empty() && call.size() <= 6 &&
                        std::ranges::all_of(call, [](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); });
    if (dash == std::string::npos)
        return callOk;
    const std::string ssid = text.substr(dash + 1);
    // At most two digits reach stoi, so it cannot overflow: "15" passes, "16" does not.
    return callOk && !ssid.empty() && ssid.size() <= 2 && std::ranges::all_of(ssid, isDigit) && std::stoi(ssid) <= 15;
}

std::optional<int> wholeNumber(const std::string& text, int low, int high)
{
    // Signs and blanks are refused, and five digits keep stoi within int; leading zeros are fine,
    // so "007" is 7.
    if (text.empty() || text.size() > 5 || !std::ranges::all_of(text, isDigit))
        return std::nullopt;
    const int n = std::stoi(text);
    return n >= low && n <= high ? std::optional<int>(n) : std::nullopt;
}

} // namespace

std::optional<std::string> aprsPositionReport(const DigiSettings& s)
{
    const auto position = positionField(s.Latitude, s.Longitude, s.BeaconSymbol);
    if (!position)
        return std::nullopt;
    return "!" + *position + s.BeaconComment;
}

// Takes the line word by word and stops at the first fault. On success why is left as it was,
// which beaconProblem relies on.
std::optional<BeaconLine> parseBeaconLine(const std::string& value, std::string& why)
{
    BeaconLine line;
    bool every = false;
    std::vector<std::string> seen;
    const std::string text = trimBlanks(value);
    for (size_t at = text.find_first_not_of(' '); at != std::string::npos; ) {
        size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        // The first '=' splits the word, so a value may hold more of them.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            why = "\"" + word + "\" is not key=value";
            return std::nullopt;
        }
        const std::string key = word.substr(0, equals);
        // Without this a repeated key would silently replace the earlier value.
        if (std::ranges::find(seen, key) != seen.end()) {
            why = key + "= is given twice";
            return std::nullopt;
        }
        seen.push_back(key);
        std::string v = word.substr(equals + 1);
        // In "every=30 comment=Net at 8 port=1" the comment is "Net at 8 port=1" and the port
        // stays 0. Moving end to the end of the text also ends the loop.
        if (key == "comment" || key == "status") {
            v = text.substr(at + equals + 1); // the rest of the line, blanks and all
            end = text.size();
        }
        // From here on, at is the start of the next word, or npos after the last; the current word
        // is only in key and v.
        at = text.find_first_not_of(' ', end);
        if (key == "every") {
            const auto minutes = wholeNumber(v, 1, BeaconMaxMinutes);
            if (!minutes) {
                why = "every=" + v + " is not a whole number of minutes from 1 to " + std::to_string(BeaconMaxMinutes);
                return std::nullopt;
            }
            line.every = *minutes;
            every = true;
        } else if (key == "port") {
            const auto port = wholeNumber(v, 0, TableSize - 1);
            if (!port) {
                why = "port=" + v + " is not a port index from 0 to " + std::to_string(TableSize - 1);
                return std::nullopt;
            }
            line.port = *port;
        } else if (key == "path") {
            // bAddress takes capitals only, so "wide2-1" must be raised first. An empty path means
            // no hops, a direct beacon.
            v = asciiUpper(v);
            const std::vector<std::string> hops = v.empty() ? std::vector<std::string>{} : StrParse(v, ',');
            if (static_cast<long>(hops.size()) > MaxPath || !std::ranges::all_of(hops, bAddress)) {
                why = "path=" + v + " is not up to 8 callsigns or aliases such as WIDE1-1,WIDE2-1";
                return std::nullopt;
            }
            line.path = v;
        } else if (key == "object") {
            // Words end at blanks, so a name cannot hold one.
            if (v.empty() || v.size() > MaxObjectName || !bAprsText(v)) {
                why = "object=" + v + " is not a name of 1 to 9 characters";
                return std::nullopt;
            }
            line.object = v;
        } else if (key == "status") {
            line.status = v;
        } else if (key == "lat") {
            line.latitude = v;
        } else if (key == "lon") {
            line.longitude = v;
        } else if (key == "symbol") {
            line.symbol = v;
        } else if (key == "comment") {
            line.comment = v;
        } else {
            why = "the key " + key + "= is unknown (every, port, path, object, lat, lon, symbol, comment, status)";
            return std::nullopt;
        }
    }
    if (!every) {
        why = "every= (minutes) is missing";
        return std::nullopt;
    }
    // A comment= before status= has taken it into the comment.
    const bool position = !line.latitude.empty() || !line.longitude.empty() || !line.symbol.empty();
    // A status given before a comment= has taken that in as its own text, so only the position
    // keys and object= are left to test.
    if (!line.status.empty() && (position || !line.object.empty())) {
        why = "status= is a report of its own, without object=, lat=, lon=, symbol= or comment=";
        return std::nullopt;
    }
    // seen tells an empty status= from one not given; otherwise the line would go out as a
    // position report.
    if (std::ranges::find(seen, "status") != seen.end() && line.status.empty()) {
        why = "status= is empty";
        return std::nullopt;
    }
    // beaconInfo looks at the latitude alone to choose between the line's position and the
    // station's, so half a pair must not get through.
    if (line.latitude.empty() != line.longitude.empty()) {
        why = "lat= and lon= go together";
        return std::nullopt;
    }
    if (!bAprsText(line.status) || line.status.size() > MaxStatus) {
        why = "status= is not up to " + std::to_string(MaxStatus) + " printable characters without | or ~";
        return std::nullopt;
    }
    if (!bAprsText(line.comment) || line.comment.size() > MaxComment) {
        why = "comment= is not up to " + std::to_string(MaxComment) + " printable characters without | or ~";
        return std::nullopt;
    }
    // The form of the position and symbol is not checked yet; beaconInfo does that, when the
    // station's own values can stand in.
    return line;
}

std::optional<std::string> beaconInfo(const BeaconLine& line, const DigiSettings& s, const QDateTime& utc,
                                      std::string& why)
{
    // A status needs no position, so it goes out even when the station's is unknown.
    if (!line.status.empty())
        return ">" + line.status;
    const bool own = line.latitude.empty();
    const std::string& lat = own ? s.Latitude : line.latitude;
    const std::string& lon = own ? s.Longitude : line.longitude;
    // The symbol falls back on its own: a line may give a position and still use the station's
    // symbol, or the reverse.
    const std::string& symbol = line.symbol.empty() ? s.BeaconSymbol : line.symbol;
    const auto position = positionField(lat, lon, symbol);
    if (!position) {
        if (own && (lat.empty() || lon.empty()))
            why = "the station's position is not known: set Latitude and Longitude, or give lat= and lon=";
        else
            why = "the position " + lat + " " + lon + (own ? " (the station's)" : "") + " or the symbol " + symbol +
                  " is not in its form: 51.30.00N 000.10.00W and a table and code such as /#";
        return std::nullopt;
    }
    if (line.object.empty())
        return "!" + *position + line.comment;
    // The name field has a fixed width, so "QQ1AB-R" gets two blanks after it; without them the
    // fields that follow would shift.
    std::string name = line.object;
    name.resize(MaxObjectName, ' ');
    // The time is day, hour and minute in UTC: the 5th at 07:30 gives "050730z".
    return ";" + name + "*" + utc.toUTC().toString(QStringLiteral("ddHHmm")).toStdString() + "z" + *position +
           line.comment;
}

// n must be an index into settings.Beacons; it is not checked here. A blank entry is no problem.
std::string beaconProblem(int n, const DigiSettings& settings)
{
    const std::string& value = settings.Beacons[static_cast<size_t>(n)];
    if (trimBlanks(value).empty())
        return {};
    if (n == 0)
        return "beacon 0 is the BeaconInterval one; number the others from 1";
    std::string why;
    // Builds the report just as for sending and keeps only the reason. The current time goes into
    // an object's text but does not decide whether it can be built.
    if (const auto line = parseBeaconLine(value, why))
        beaconInfo(*line, settings, QDateTime::currentDateTimeUtc(), why);
    return why;
}

void AprsBeacon::SendBeacon()
{
    tracer.run("SendBeacon", [&] {
        const DigiSettings& s = settings;
        const auto report = aprsPositionReport(s);
        if (!report)
            throw Failure(Failure::InvalidCall, "APRS beacon not sent: the position " + s.Latitude + " " + s.Longitude
                                                    + " or the symbol " + s.BeaconSymbol + " is not in its form");
        // DigiTxPort counts from 0 and SendUIFrame from 1, so a setting of 0 sends on port 1.
        const int port = s.DigiTxPort + 1;
        sender.SendUIFrame(trimBlanks(subAliasOf(s, port)), AprsBeaconDestination, trimBlanks(s.BeaconPath), *report,
                           port, "U");
    });
}

// With BeaconInterval 30 the thirtieth tick sends and the count starts again. While the interval
// is 0 or less the count stands still.
void AprsBeacon::tmrTx_Timer()
{
    if (settings.BeaconInterval <= 0)
        return;
    // Stops at 32767 instead of wrapping to a negative count, which would hold back the beacon.
    if (minutes < std::numeric_limits<int16_t>::max())
        ++minutes;
    if (minutes < settings.BeaconInterval)
        return;
    // Both are set before sending, so a beacon that throws waits a full interval instead of
    // failing again at the next tick.
    minutes = 0;
    beaconed = true;
    SendBeacon();
}

void AprsBeacon::connected()
{
    // An engine that keeps dropping the connection must not put a beacon on the air at every reconnect.
    if (settings.BeaconInterval <= 0 || (beaconed && minutes < settings.BeaconInterval))
        return;
    // The next timed beacon comes a full interval after this one. With an interval of 30, a
    // reconnect 10 ticks later sends nothing and leaves the count running.
    minutes = 0;
    beaconed = true;
    SendBeacon();
}

} // namespace kestrin
