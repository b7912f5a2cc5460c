// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SetupChecks.h"

#include "base/Text.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "engine/PacketFilter.h"
#include "network/AprsBeacon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace kestrin {

namespace {

// Turns the texts and ticks of the Setup dialog into settings, or into one refusal that names the
// control to correct. checkSetup runs the functions of Steps in order over one shared Ok: each
// reads the entries, may write the values it took into ok.a, and the first refusal ends the run.
// The order matters, because a later step such as calls tests what earlier steps wrote. applySetup
// then copies a passed result into the live settings. Number fields are found by walking
// SettingKeys, so checking and showing them follow the same table.
size_t digitsAt(std::string_view text, size_t at)
{
    size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// A decimal number at the start of text: sign, digits, fraction, exponent.
// Parsed without the locale, which may write the decimal point as a comma.
struct LeadingNumber {
    double value = 0;
    size_t length = 0; // 0: text does not start with a number
};

// Takes the longest start of the text that reads as a number and ignores the rest: "12.5e3x" gives
// 12500 with length 6, and "5e" gives 5 with length 1, because an e without digits is left out.
LeadingNumber leadingNumber(std::string_view text)
{
    size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const size_t whole = digitsAt(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, at + 1);
        // The dot counts when a digit stands on at least one side: "5." and ".5" are numbers of
        // length 2, while a lone "." is none.
        if (whole + fraction > 0)
            at += 1 + fraction;
    }
    if (whole + fraction == 0)
        return {};
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const size_t sign = (at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-')) ? 1 : 0;
        if (const size_t exponent = digitsAt(text, at + 1 + sign))
            at += 1 + sign + exponent;
    }
    // from_chars does not accept a leading plus, so parsing starts behind it; the length returned
    // still counts it.
    const size_t start = text[0] == '+' ? 1 : 0;
    double value = 0;
    // from_chars leaves value untouched when the result is out of range, so it has to be chosen
    // here: 1e-400 becomes 0 and -1e400 minus infinity. Callers then refuse an infinite value by
    // their upper limit.
    if (std::from_chars(text.data() + start, text.data() + at, value).ec == std::errc::result_out_of_range) {
        // Too small to hold is 0; too large is infinite, keeping its sign.
        const std::string_view digits = text.substr(0, at);
        const auto e = digits.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && digits.substr(e + 1).starts_with('-');
        value = tiny ? 0.0 : (text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    return {value, at};
}

// The number read from the start of an entry; 0 when it does not start with one.
double valueOf(std::string_view text)
{
    // Text behind the number is ignored, so "30 s" reads as 30 here, while numberIn refuses it.
    return leadingNumber(trimmedBlanks(text)).value;
}

// The entry as a number when it holds nothing else.
std::optional<double> numberIn(std::string_view text)
{
    text = trimmedBlanks(text);
    const LeadingNumber number = leadingNumber(text);
    // The test for length 0 is needed for an empty text, where the length and the size would
    // agree.
    if (number.length == 0 || number.length != text.size())
        return std::nullopt;
    return number.value;
}

// The entry as a whole decimal number within the range, or nullopt.
std::optional<int> wholeIn(std::string_view text, const NumberRange& key)
{
    text = trimmedBlanks(text);
    // from_chars reads a minus but no plus, so the plus is removed by hand. That is why "+-5"
    // needs the extra test below; it would otherwise pass as -5.
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text refuses "7x" and "7.0"; a number too large for int is
    // refused through error.
    if (text.empty() || (plus && text.starts_with('-')) || error != std::errc() || end != text.data() + text.size() || value < key.low || value > key.high)
        return std::nullopt;
    return value;
}

// Rounded to the nearest whole number, halves to the even neighbour.
double roundedEven(double value)
{
    // nearbyint follows the current rounding mode, which by default takes halves to even: 10.5
    // gives 10 and 11.5 gives 12.
    return std::nearbyint(value);
}

// The search ignores the case of text but not of piece, which must be given in capitals.
bool contains(const std::string& text, const char* piece)
{
    return asciiUpper(text).find(piece) != std::string::npos;
}

// The column stays 0, the field as a whole; filter and igate set it afterwards when they know the
// place.
SetupRefusal refusal(std::string text, std::string field, std::string title = "Kestrin")
{
    return {{std::move(title), std::move(text), UserMessages::Icon::Exclamation}, std::move(field)};
}

// Degrees, minutes and their decimals, dots between, then the hemisphere
// letter: 51.30.00N. Without the letter the position would be read as 0.
bool dottedPosition(std::string_view text, std::string_view hemispheres)
{
    // The hemisphere letters are capitals, so the caller must upper-case the text first. The size
    // test also keeps back() off an empty text.
    if (text.size() < 2 || hemispheres.find(text.back()) == std::string_view::npos)
        return false;
    text.remove_suffix(1);
    // Each dot must follow a digit and the last character must be one, so "51..30N", ".30N" and
    // "51.30.N" are refused. The number of groups and their ranges are not tested; beacon asks for
    // more when the beacon is on.
    bool digitBefore = false;
    for (const char c : text) {
        if (isDigit(c))
            digitBefore = true;
        else if (c == '.' && digitBefore)
            digitBefore = false;
        else
            return false;
    }
    return digitBefore;
}

std::string range(std::string_view field, std::string_view kind, const NumberRange& key)
{
    return std::string(field) + " must be " + std::string(kind) + " from " + std::to_string(key.low) + " to " +
           std::to_string(key.high);
}

constexpr size_t MaxCallSize = 6;
// The SSID has four bits in an AX.25 address, hence 0 to 15.
constexpr int MaxSsid = 15;

// Why the text is no AX.25 address; empty when it is one.
std::string addressProblem(std::string_view address)
{
    // The first dash splits the address, so "AB-1-2" has the SSID text "1-2", which is refused.
    // Without a dash, substr up to npos takes the whole text as the call.
    const size_t dash = address.find('-');
    const std::string_view call = address.substr(0, dash);
    if (call.empty())
        return "the call before the SSID is empty";
    if (call.size() > MaxCallSize)
        return "the call has " + std::to_string(call.size()) + " characters, at most " + std::to_string(MaxCallSize) +
               " fit";
    // Small letters are refused too, so settings must be upper-cased before they are tested. The
    // position in the message counts from 1.
    for (size_t i = 0; i < call.size(); ++i)
        if (!isDigit(call[i]) && (call[i] < 'A' || call[i] > 'Z'))
            return "its character " + std::to_string(i + 1) + " is neither a capital letter A-Z nor a digit";
    if (dash == std::string_view::npos)
        return {};
    const std::string_view ssid = address.substr(dash + 1);
    // One or two digits are required before stoi runs, so it cannot throw on an empty, non-numeric
    // or overflowing text. "-05" passes as 5, "-16" and a bare "-" are refused.
    const bool number = !ssid.empty() && ssid.size() <= 2 && std::ranges::all_of(ssid, isDigit);
    if (!number || std::stoi(std::string(ssid)) > MaxSsid)
        return "the SSID after the - is not a number from 0 to " + std::to_string(MaxSsid);
    return {};
}

// An empty text gives no call at all, so that unfitCall does not report an unset SubAlias as an
// empty call.
std::vector<std::string> oneCall(const std::string& text)
{
    std::string call = trimBlanks(text);
    return call.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(call)};
}

} // namespace

std::optional<UnfitCall> unfitCall(const DigiSettings& s)
{
    // The order of the rows decides which unfit call is reported when there are several. Callsign
    // is put in its list even when empty and is then unfit, unlike SubAlias, which goes through
    // oneCall.
    const std::tuple<const SettingKey&, std::vector<std::string>> settings[] = {
        {settingKey("Callsign"), {trimBlanks(s.Callsign)}},
        {settingKey("SubAlias"), oneCall(s.SubAlias)},
        {settingKey("Alias"), callsignList(s.Alias)},
        {settingKey("RemoteCommandFrom"), s.RemoteCommandFrom},
        {settingKey("DigiTxPath"), callsignList(s.DigiTxPath)},
        {settingKey("BeaconPath"), callsignList(s.BeaconPath)},
    };
    for (const auto& [setting, calls] : settings) {
        for (const std::string& call : calls) {
            if (std::string reason = addressProblem(call); !reason.empty()) {
                UnfitCall unfit{setting.key, setting.dialog.objectName, setting.dialog.refusedAs(), setting.dialog.tab};
                // Shown and logged: a control byte in it would break the line it is told in.
                unfit.call = call;
                // The two comparisons also catch bytes above 127, whether char is signed (they are
                // negative) or unsigned (they lie above the tilde).
                std::ranges::replace_if(unfit.call, [](char c) { return c < ' ' || c > '~'; }, '?');
                unfit.reason = std::move(reason);
                return unfit;
            }
        }
    }
    return std::nullopt;
}

std::optional<UnfitPortName> unfitPortName(const DigiSettings& s)
{
    // Counting starts at 1, so slot 0 is not looked at. Both arrays are read with the same index,
    // so PortSubAlias must be at least as long as PortCallsign. An empty name means none and is
    // passed over.
    for (size_t port = 1; port < s.PortCallsign.size(); ++port)
        for (const auto& [key, name] : {std::pair{PortCallsignKey.prefix, &s.PortCallsign[port]},
                                        std::pair{PortSubAliasKey.prefix, &s.PortSubAlias[port]}})
            if (std::string reason = addressProblem(*name); !name->empty() && !reason.empty()) {
                // A copy is masked, so the name in the settings stays as it is.
                std::string call = *name;
                std::ranges::replace_if(call, [](char c) { return c < ' ' || c > '~'; }, '?');
                return UnfitPortName{std::string(key) + " " + std::to_string(port), std::move(call), std::move(reason)};
            }
    return std::nullopt;
}

std::string keyProblem(std::string_view key)
{
    // Other bytes differ between a dialog, a file and a shell, so the peer's proof would not match.
    if (std::ranges::all_of(key, [](char c) { return c >= ' ' && c <= '~'; }))
        return {};
    // The text has no subject, because the caller puts one in front; remoteCommandKey writes "The
    // remote command key " before it and a full stop after. An empty key holds no wrong character
    // and passes.
    return "holds a character outside printable ASCII (letters, digits, blanks and the signs ! to ~); "
           "Generate makes a key that fits";
}

namespace {

// Ok's checks so far: what they wrote, and the warnings shown on the way.
struct Ok {
    // Held by reference, so the entries must outlive the Ok that checkSetup builds for the length
    // of its call.
    const SetupEntries& e;
    // Starts from the defaults of SetupApplied; a step sees another step's value here only if that
    // one ran before it.
    SetupApplied a = {};
    std::vector<SetupMessage> warnings = {};
};

// One check of Ok: it writes the values it took into ok.a, or refuses.
using Step = std::optional<SetupRefusal> (*)(Ok&);

std::optional<SetupRefusal> rules(Ok& ok)
{
    const std::vector<std::string>& rows = ok.e.rules;
    if (rows.empty() || rows[0].empty())
        return refusal("You have not specified any rules for the digi. The digi will "
                       "NOT function without any rules. Please select the rules tab and add a rule.",
                       "lstRules", "Missing Rules");
    // Stops at the shorter of the rows and the table; slots without a row keep their initial
    // value.
    for (size_t i = 0; i < rows.size() && i < ok.a.rules.size(); ++i)
        ok.a.rules[i] = rows[i];
    return std::nullopt;
}

std::optional<SetupRefusal> callsign(Ok& ok)
{
    // The placeholder of sample configurations is refused as the store's default is.
    if (ok.e.callsign.empty() || isPlaceholderCallsign(ok.e.callsign))
        return refusal("You MUST enter your callsign before you can use the Digi", "txtCallsign");
    // Upper-cased because addressProblem takes capitals only; whether it fits an AX.25 address is
    // tested later, by calls.
    ok.a.Callsign = asciiUpper(ok.e.callsign);
    return std::nullopt;
}

std::optional<SetupRefusal> position(Ok& ok)
{
    const SetupEntries& e = ok.e;
    if (e.latitude.empty())
        return refusal("Invalid Latitude", "txtLatitude");
    // Trimmed and upper-cased before the test, so "51.30.00n " is taken and stored as 51.30.00N.
    ok.a.Latitude = asciiUpper(std::string(trimmedBlanks(e.latitude)));
    if (!dottedPosition(ok.a.Latitude, "NS"))
        return refusal("Enter the Latitude as degrees.minutes.hundredths and N or S, such as 51.30.00N", "txtLatitude");
    if (e.longitude.empty())
        return refusal("Invalid Longitude", "txtLongitude");
    ok.a.Longitude = asciiUpper(std::string(trimmedBlanks(e.longitude)));
    if (!dottedPosition(ok.a.Longitude, "EW"))
        return refusal("Enter the Longitude as degrees.minutes.hundredths and E or W, such as 000.10.00W",
                       "txtLongitude");
    return std::nullopt;
}

const std::string& entryOf(const SetupEntries& e, const SettingKey& row)
{
    // A static string, because the function returns a reference. A field missing from the map thus
    // reads as empty.
    static const std::string none;
    const auto found = e.numbers.find(row.dialog.objectName);
    return found == e.numbers.end() ? none : found->second;
}

// The ranges are those the start-up takes from the store, so a value Ok writes is read back.
std::optional<SetupRefusal> txInterval(Ok& ok)
{
    // Looked up while compiling, so a key that is missing from the table or is no SettingNumber
    // stops the build instead of failing at run time.
    constexpr const SettingKey& TxInterval = settingKey("DigiTxInterval");
    constexpr NumberRange Range = std::get<SettingNumber>(TxInterval.field).range;
    const auto interval = numberIn(entryOf(ok.e, TxInterval));
    // The lower limit is tested before rounding: with a limit of 10, an entry of 9.6 is refused
    // although it would round to 10. The upper limit is tested after rounding.
    if (!interval || *interval < Range.low)
        return refusal("Enter a TX interval of 10 or more Mins ", TxInterval.dialog.objectName);
    const double minutes = roundedEven(*interval);
    // An entry such as 1e999 arrives as infinity and is refused here, before the cast to 16 bits.
    if (minutes > Range.high)
        return refusal(range(TxInterval.dialog.label, "a number", Range), TxInterval.dialog.objectName);
    ok.a.DigiTxInterval = static_cast<int16_t>(minutes);
    return std::nullopt;
}

// The keys whose entries are checked by a step of their own, with messages of their own.
bool checkedOnItsOwn(std::string_view key)
{
    // A key named here is skipped by wholeNumbers, so it needs a step in Steps that checks and
    // stores it.
    return key == "DigiTxInterval" || key == "Dupe";
}

// Each number field of [Digi] that the table describes, with its key's kind.
template <class Visit>
constexpr void forEachNumberField(Visit visit)
{
    for (const SettingKey& row : SettingKeys)
        if (row.dialog.objectName && std::string_view(row.section) == "Digi")
            std::visit(
                [&](const auto& kind) {
                    // Decided while compiling: visit is not instantiated for kinds without a
                    // range, so visitors may use kind.range freely.
                    if constexpr (requires { kind.range; })
                        visit(row, kind);
                },
                row.field);
}

// wholeNumbers relies on this when it raises the lower limit of such a field by one; with a
// fallback above the lowest value, that step would refuse the wrong number.
consteval bool blanksAreLowest()
{
    bool lowest = true;
    forEachNumberField([&](const SettingKey& row, const auto& kind) {
        lowest = lowest && (!row.dialog.blank || kind.range.fallback == kind.range.low);
    });
    return lowest;
}
static_assert(blanksAreLowest(), "an empty field stands for the key's lowest value, which the dialog then refuses");

// "Max Hops must be a whole number from 0 to 7 (0: any)"
std::string mustBe(const SetupField& f, const NumberRange& allowed)
{
    // Gets the narrowed range, not the key's own, so a field that may be empty and whose key
    // starts at 0 is told "from 1".
    return range(f.refusedAs(), f.counts ? std::string("a whole number of ") + f.counts : "a whole number", allowed) +
           (f.zero ? std::string(" (0: ") + f.zero + ")" : std::string()) + (f.blank ? ", or empty" : "");
}

// Every other number field, each a whole number within its key's range. Kept as typed where the key is.
std::optional<SetupRefusal> wholeNumbers(Ok& ok)
{
    // The walk over the table cannot be broken off, so once this is set the remaining rows return
    // at once, and the first bad field in table order is the one reported.
    std::optional<SetupRefusal> refused;
    forEachNumberField([&](const SettingKey& row, const auto& kind) {
        if (refused || checkedOnItsOwn(row.key))
            return;
        const SetupField& f = row.dialog;
        const std::string& text = entryOf(ok.e, row);
        constexpr bool asTyped = std::is_same_v<std::decay_t<decltype(kind)>, NumberText>;
        NumberRange allowed = kind.range;
        if (f.blank) {
            if (trimmedBlanks(text).empty()) {
                if constexpr (!asTyped)
                    ok.a.*kind.member = static_cast<int16_t>(kind.range.fallback);
                return;
            }
            // Empty already stands for the lowest value. With a range from 0 to 7, an empty field
            // stores 0, a typed 0 is refused, and 1 to 7 are taken.
            ++allowed.low;
        }
        const std::optional<int> value = wholeIn(text, allowed);
        if (!value) {
            refused = refusal(mustBe(f, allowed), f.objectName);
            return;
        }
        // For a text key the parsed value only served as the test; what is stored keeps its blanks
        // and plus sign.
        if constexpr (asTyped)
            ok.a.*kind.member = text;
        else
            ok.a.*kind.member = static_cast<int16_t>(*value);
    });
    return refused;
}

std::optional<SetupRefusal> path(Ok& ok)
{
    // An empty path warns but does not refuse. The warning is returned even if a later step
    // refuses.
    if (ok.e.path.empty())
        ok.warnings.push_back({"Kestrin",
                               "Using this TX path only stations who can hear you\r\n"
                               "Direct will see the Digi Status information",
                               UserMessages::Icon::Exclamation});
    ok.a.DigiTxPath = asciiUpper(ok.e.path);
    return std::nullopt;
}

// The ticks and choices, taken as they are.
std::optional<SetupRefusal> ticks(Ok& ok)
{
    const SetupEntries& e = ok.e;
    SetupApplied& a = ok.a;
    a.Log = e.log;
    a.Enabled = e.enableDigi;
    a.IgnoreIgate = e.ignoreIgate;
    a.EnableTrace = e.trace;
    a.EnableWide = e.wide;
    a.AlwaysDigiMobiles = e.alwaysDigiMobiles;
    a.OwnCallInWide = e.ownCallInWide;
    a.NewDigisAllowed = e.newDigisAllowed;
    a.DirectOnly = e.directOnly;
    a.RegionalDigi = e.regionalDigi;
    a.Preempt = e.preempt;
    // A member of SetupApplied itself, not a setting, so applySetup copies it apart from the
    // table's keys.
    a.ports = e.ports;
    a.IPAddress = e.ipAddress;
    return std::nullopt;
}

std::optional<SetupRefusal> aliases(Ok& ok)
{
    const SetupEntries& e = ok.e;
    // Matches anywhere in the text and in any case, so "mytrace" is refused too. When both fields
    // hold it, the refusal points to the Alias.
    if (contains(e.alias, "TRACE") || contains(e.subAlias, "TRACE"))
        return refusal("You cannot have TRACE or TRACEn-N as an Alias or SubAlias",
                       contains(e.alias, "TRACE") ? "txtAlias" : "txtSubAlias");
    // WIDE is barred from the SubAlias alone; an Alias may hold it.
    if (contains(e.subAlias, "WIDE"))
        return refusal("You cannot have WIDE or WIDEn-N as a SubAlias ", "txtSubAlias");
    ok.a.Alias = asciiUpper(e.alias);
    ok.a.SubAlias = asciiUpper(e.subAlias);
    // Stored as a list of calls, while Alias stays one text that unfitCall splits when it tests
    // it.
    ok.a.RemoteCommandFrom = callsignList(asciiUpper(e.remoteCommandFrom));
    return std::nullopt;
}

std::optional<SetupRefusal> remoteCommandKey(Ok& ok)
{
    if (const std::string problem = keyProblem(ok.e.remoteCommandKey); !problem.empty())
        return refusal("The remote command key " + problem + ".", "txtRemoteCommandKey");
    ok.a.RemoteCommandKey = ok.e.remoteCommandKey; // as typed: its bytes key the proofs
    return std::nullopt;
}

std::optional<SetupRefusal> dupe(Ok& ok)
{
    // Every value outside 9..60, and so outside the 16-bit range, is refused here. Up to 60, not 20: today's
    // peers keep 30 s, and a hand edit may go below 9.
    static_assert(DupeInSetup.low == 9 && DupeInSetup.high == 60, "the messages name the range");
    static_assert(DupeInSetup.low >= numericKey("Dupe").low && DupeInSetup.high <= numericKey("Dupe").high,
                  "what the dialog writes, the file takes");
    constexpr const SettingKey& Dupe = settingKey("Dupe");
    // An empty or non-numeric entry reads as 0 and so falls to the first refusal below.
    const double seconds = valueOf(entryOf(ok.e, Dupe));
    // Both limits are tested before rounding, so 8.6 and 60.4 are refused instead of becoming 9
    // and 60.
    if (seconds < 9)
        return refusal("Setting Dupe to less than 9 Seconds might cause problems", Dupe.dialog.objectName);
    if (seconds > 60)
        return refusal("A Dupe setting between 9 and 60 seconds is better", Dupe.dialog.objectName);
    ok.a.Dupe = static_cast<int16_t>(roundedEven(seconds));
    return std::nullopt;
}

std::optional<SetupRefusal> serialLine(Ok& ok)
{
    ok.a.Interface = ok.e.interface;
    // Trimmed before the emptiness test, so a device of blanks counts as none. Interfaces other
    // than KissSerial may leave it empty.
    ok.a.SerialDevice = std::string(trimmedBlanks(ok.e.serialDevice));
    if (ok.a.Interface == interfaces::KissSerial && ok.a.SerialDevice.empty())
        return refusal("A KISS TNC on a serial line needs its Serial Device, such as /dev/ttyUSB0 or COM3",
                       "txtSerialDevice");
    return std::nullopt;
}

std::optional<SetupRefusal> filter(Ok& ok)
{
    ok.a.Filter = std::string(trimmedBlanks(ok.e.filter));
    if (const auto parsed = PacketFilter::parse(ok.a.Filter); const auto* error = std::get_if<FilterError>(&parsed)) {
        SetupRefusal refused = refusal("Filter: " + error->text(), "txtFilter");
        // The parser counts columns in the trimmed text, but the field still shows the blanks in
        // front. Their number is added: with two leading blanks, column 3 becomes 5.
        refused.column = error->column + static_cast<std::size_t>(ok.e.filter.find(ok.a.Filter));
        return refused;
    }
    return std::nullopt;
}

std::optional<SetupRefusal> beacon(Ok& ok)
{
    SetupApplied& a = ok.a;
    a.BeaconSymbol = std::string(trimmedBlanks(ok.e.beaconSymbol));
    // An empty field falls back to the symbol that SetupEntries starts with.
    if (a.BeaconSymbol.empty())
        a.BeaconSymbol = "/#";
    if (!bAprsSymbol(a.BeaconSymbol))
        return refusal("Beacon Symbol must be a symbol table (/, \\ or an overlay 0-9, A-Z) and a symbol, "
                       "such as /# for a digipeater",
                       "txtBeaconSymbol");
    constexpr size_t MaxComment = 43; // what an APRS position report without timestamp carries
    // size() counts bytes, so the limit is one of bytes in the 8-bit text.
    if (ok.e.beaconComment.size() > MaxComment)
        return refusal("Beacon Comment must be at most 43 characters", "txtBeaconComment");
    a.BeaconComment = ok.e.beaconComment;
    a.BeaconPath = asciiUpper(std::string(trimmedBlanks(ok.e.beaconPath)));
    // The report is built as a trial and dropped; only whether it can be built matters. It is
    // given all of a, so this comes after the symbol, comment and path are stored. With the
    // interval at 0, the looser test in position is enough.
    if (a.BeaconInterval > 0 && !aprsPositionReport(a))
        return refusal("The APRS beacon needs the position as DD.MM.mmN and DDD.MM.mmE, "
                       "for example 51.30.00N and 000.10.00W",
                       "txtLatitude");
    return std::nullopt;
}

std::optional<SetupRefusal> calls(Ok& ok)
{
    // Tests the stored values, not the entries, so it must run after callsign, path, aliases and
    // beacon have upper-cased and written theirs.
    if (const auto unfit = unfitCall(ok.a))
        return refusal(std::string(unfit->label) + " " + unfit->call + " does not fit an AX.25 address: " +
                           unfit->reason + ". " + AddressRule + ".",
                       unfit->field);
    return std::nullopt;
}

std::optional<SetupRefusal> igate(Ok& ok)
{
    // Also given the settings taken so far, so it runs last, when the other steps have filled
    // them. Its column is passed on unchanged.
    if (const std::optional<IGateProblem> problem = checkIGate(ok.e.igate, ok.a)) {
        SetupRefusal refused = refusal(problem->text, problem->field);
        refused.column = problem->column;
        return refused;
    }
    return std::nullopt;
}

// The first refusal in this order is the one the user sees. A new step that writes a call belongs
// before calls, or its value goes untested.
constexpr Step Steps[] = {rules, callsign, position, txInterval, wholeNumbers, path, ticks, aliases,
                          remoteCommandKey, dupe, serialLine, filter, beacon, calls, igate};

// The text each number field shows for a value of its key.
template <class Kind, class Value>
std::string shown(const Kind& kind, const SetupField& f, const Value& value)
{
    // A text key is shown as it was kept. For the others, a field that may be blank shows its
    // fallback as empty, the reverse of wholeNumbers, so pressing Ok on an unchanged field stores
    // the same value again.
    if constexpr (std::is_same_v<Value, std::string>)
        return value;
    else
        return f.blank && value == kind.range.fallback ? std::string() : std::to_string(value);
}

} // namespace

NumberEntries numberEntriesOf(const DigiSettings& s)
{
    NumberEntries entries;
    // Filed under the objectName, the name by which entryOf looks the texts up again.
    forEachNumberField([&](const SettingKey& row, const auto& kind) {
        entries[row.dialog.objectName] = shown(kind, row.dialog, s.*kind.member);
    });
    return entries;
}

NumberEntries defaultNumberEntries()
{
    NumberEntries entries;
    forEachNumberField([&](const SettingKey& row, const auto& kind) {
        using Value = std::decay_t<decltype(std::declval<DigiSettings&>().*kind.member)>;
        // A text key cannot be made from a number by the cast below, so its default is spelled out
        // here.
        if constexpr (std::is_same_v<Value, std::string>)
            entries[row.dialog.objectName] = std::to_string(kind.range.fallback);
        else
            entries[row.dialog.objectName] = shown(kind, row.dialog, static_cast<Value>(kind.range.fallback));
    });
    return entries;
}

SetupOutcome checkSetup(const SetupEntries& entries)
{
    Ok ok{entries};
    for (const Step step : Steps)
        if (std::optional<SetupRefusal> refused = step(ok))
            return {std::move(ok.warnings), std::move(*refused)};
    return {std::move(ok.warnings), std::move(ok.a)};
}

// Meant for the result of a checkSetup that passed, since nothing is checked again here. The
// position must be compared before the loop copies settings, which could make both sides equal.
void applySetup(const SetupApplied& a, DigiSettings& s, RuleTable& rules, PortEnabled& portEnabled)
{
    // A position typed here is kept; one shown from UI-View32 and left as it was stays UI-View32's.
    if (a.Latitude != s.Latitude || a.Longitude != s.Longitude)
        s.OwnPosition = true;
    // Copies the keys marked SetBy::SetupDialog. A value that a step writes for a key with another
    // mark stays behind in a.
    for (const SettingKey& setting : SettingKeys)
        if (setting.setBy == SetBy::SetupDialog)
            std::visit([&](const auto& kind) { s.*kind.member = a.*kind.member; }, setting.field);
    rules = a.rules;
    // ranges::copy does not check its target, so portEnabled must have room for at least
    // SetupPorts switches.
    std::ranges::copy(a.ports, portEnabled.begin());
}

// Judges one key code, not the resulting text. Ctrl+V is let through, so pasted text is not looked
// at here and the steps of Ok still have to check the field.
bool CheckNum(int nKey, bool bAllowNegative)
{
    constexpr int Backspace = 8, Tab = 9, Enter = 13, CtrlC = 3, CtrlV = 22;
    return (nKey >= '0' && nKey <= '9') || nKey == Backspace || nKey == Tab || nKey == Enter || nKey == CtrlC ||
           nKey == CtrlV || (bAllowNegative && nKey == '-');
}

} // namespace kestrin
