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

LeadingNumber leadingNumber(std::string_view text)
{
    size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const size_t whole = digitsAt(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, at + 1);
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
    const size_t start = text[0] == '+' ? 1 : 0;
    double value = 0;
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
    return leadingNumber(trimmedBlanks(text)).value;
}

// The entry as a number when it holds nothing else.
std::optional<double> numberIn(std::string_view text)
{
    text = trimmedBlanks(text);
    const LeadingNumber number = leadingNumber(text);
    if (number.length == 0 || number.length != text.size())
        return std::nullopt;
    return number.value;
}

// The entry as a whole decimal number within the key's range, or nullopt.
std::optional<int> wholeIn(std::string_view text, const NumericKey& key)
{
    text = trimmedBlanks(text);
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || (plus && text.starts_with('-')) || error != std::errc() || end != text.data() + text.size() || value < key.low || value > key.high)
        return std::nullopt;
    return value;
}

// Rounded to the nearest whole number, halves to the even neighbour.
double roundedEven(double value)
{
    return std::nearbyint(value);
}

bool contains(const std::string& text, const char* piece)
{
    return asciiUpper(text).find(piece) != std::string::npos;
}

SetupRefusal refusal(std::string text, std::string field, std::string title = "Kestrin")
{
    return {{std::move(title), std::move(text), UserMessages::Icon::Exclamation}, std::move(field)};
}

// Degrees, minutes and their decimals, dots between, then the hemisphere
// letter: 51.30.00N. Without the letter the position would be read as 0.
bool dottedPosition(std::string_view text, std::string_view hemispheres)
{
    if (text.size() < 2 || hemispheres.find(text.back()) == std::string_view::npos)
        return false;
    text.remove_suffix(1);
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

std::string range(const char* field, const char* kind, const NumericKey& key)
{
    return std::string(field) + " must be " + kind + " from " + std::to_string(key.low) + " to " +
           std::to_string(key.high);
}

constexpr size_t MaxCallSize = 6;
constexpr int MaxSsid = 15;

// Why the text is no AX.25 address; empty when it is one.
std::string addressProblem(std::string_view address)
{
    const size_t dash = address.find('-');
    const std::string_view call = address.substr(0, dash);
    if (call.empty())
        return "the call before the SSID is empty";
    if (call.size() > MaxCallSize)
        return "the call has " + std::to_string(call.size()) + " characters, at most " + std::to_string(MaxCallSize) +
               " fit";
    for (size_t i = 0; i < call.size(); ++i)
        if (!isDigit(call[i]) && (call[i] < 'A' || call[i] > 'Z'))
            return "its character " + std::to_string(i + 1) + " is neither a capital letter A-Z nor a digit";
    if (dash == std::string_view::npos)
        return {};
    const std::string_view ssid = address.substr(dash + 1);
    const bool number = !ssid.empty() && ssid.size() <= 2 && std::ranges::all_of(ssid, isDigit);
    if (!number || std::stoi(std::string(ssid)) > MaxSsid)
        return "the SSID after the - is not a number from 0 to " + std::to_string(MaxSsid);
    return {};
}

std::vector<std::string> oneCall(const std::string& text)
{
    std::string call = trimBlanks(text);
    return call.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(call)};
}

} // namespace

std::optional<UnfitCall> unfitCall(const DigiSettings& s)
{
    const std::tuple<UnfitCall, std::vector<std::string>> settings[] = {
        {{"Callsign", "txtCallsign", "Callsign", "General"}, {trimBlanks(s.Callsign)}},
        {{"SubAlias", "txtSubAlias", "Sub Alias", "Basic Digi"}, oneCall(s.SubAlias)},
        {{"Alias", "txtAlias", "Alias", "Basic Digi"}, callsignList(s.Alias)},
        {{"RemoteCommandFrom", "txtRemoteCommandFrom", "Remote commands from", "Basic Digi"}, s.RemoteCommandFrom},
        {{"DigiTxPath", "txtPath", "Path", "General"}, callsignList(s.DigiTxPath)},
        {{"BeaconPath", "txtBeaconPath", "Path of the APRS beacon", "General"}, callsignList(s.BeaconPath)},
    };
    for (const auto& [setting, calls] : settings) {
        for (const std::string& call : calls) {
            if (std::string reason = addressProblem(call); !reason.empty()) {
                UnfitCall unfit = setting;
                // Shown and logged: a control byte in it would break the line it is told in.
                unfit.call = call;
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
    for (size_t port = 1; port < s.PortCallsign.size(); ++port)
        for (const auto& [key, name] : {std::pair{PortCallsignKey.prefix, &s.PortCallsign[port]},
                                        std::pair{PortSubAliasKey.prefix, &s.PortSubAlias[port]}})
            if (std::string reason = addressProblem(*name); !name->empty() && !reason.empty()) {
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
    return "holds a character outside printable ASCII (letters, digits, blanks and the signs ! to ~); "
           "Generate makes a key that fits";
}

SetupOutcome checkSetup(const SetupEntries& e)
{
    SetupOutcome outcome;
    auto refuse = [&](SetupRefusal r) {
        outcome.result = std::move(r);
        return outcome;
    };
    SetupApplied a;

    if (e.rules.empty() || e.rules[0].empty())
        return refuse(refusal("You have not specified any rules for the digi. The digi will "
                              "NOT function without any rules. Please select the rules tab and add a rule.",
                              "lstRules", "Missing Rules"));
    // The placeholder of sample configurations is refused as the store's default is.
    if (e.callsign.empty() || isPlaceholderCallsign(e.callsign))
        return refuse(refusal("You MUST enter your callsign before you can use the Digi", "txtCallsign"));
    a.Callsign = asciiUpper(e.callsign);
    if (e.latitude.empty())
        return refuse(refusal("Invalid Latitude", "txtLatitude"));
    a.Latitude = asciiUpper(std::string(trimmedBlanks(e.latitude)));
    if (!dottedPosition(a.Latitude, "NS"))
        return refuse(refusal("Enter the Latitude as degrees.minutes.hundredths and N or S, such as 51.30.00N",
                              "txtLatitude"));
    if (e.longitude.empty())
        return refuse(refusal("Invalid Longitude", "txtLongitude"));
    a.Longitude = asciiUpper(std::string(trimmedBlanks(e.longitude)));
    if (!dottedPosition(a.Longitude, "EW"))
        return refuse(refusal("Enter the Longitude as degrees.minutes.hundredths and E or W, such as 000.10.00W",
                              "txtLongitude"));

    // The ranges are those the start-up takes from the store, so a value Ok writes is read back.
    constexpr NumericKey TxInterval = numericKey("DigiTxInterval");
    const auto interval = numberIn(e.txInterval);
    if (!interval || *interval < TxInterval.low)
        return refuse(refusal("Enter a TX interval of 10 or more Mins ", "txtTxInterval"));
    const double minutes = roundedEven(*interval);
    if (minutes > TxInterval.high)
        return refuse(refusal(range("Tx Interval", "a number", TxInterval), "txtTxInterval"));
    a.DigiTxInterval = static_cast<int16_t>(minutes);

    constexpr NumericKey TxPort = numericKey("DigiTxPort");
    const auto port = wholeIn(e.txPort, TxPort);
    if (!port)
        return refuse(refusal(range("Tx Port", "a whole number", TxPort), "txtTxPort"));
    a.DigiTxPort = static_cast<int16_t>(*port);

    if (e.path.empty())
        outcome.warnings.push_back({"Kestrin",
                                    "Using this TX path only stations who can hear you\r\n"
                                    "Direct will see the Digi Status information",
                                    UserMessages::Icon::Exclamation});
    a.DigiTxPath = asciiUpper(e.path);

    // A text that is not a number, or a negative one, would empty both lists on every frame.
    constexpr NumericKey Buffer = numericKey("Buffer");
    const auto buffer = wholeIn(e.buffer, Buffer);
    if (!buffer)
        return refuse(refusal(range("Buffer Size", "a whole number", Buffer), "txtBuff"));
    a.Buffer = static_cast<int16_t>(*buffer);

    a.Log = e.log;
    a.Enabled = e.enableDigi;
    a.IgnoreIgate = e.ignoreIgate;
    for (size_t i = 0; i < e.rules.size() && i < a.rules.size(); ++i)
        a.rules[i] = e.rules[i];

    if (contains(e.alias, "TRACE") || contains(e.subAlias, "TRACE"))
        return refuse(refusal("You cannot have TRACE or TRACEn-N as an Alias or SubAlias",
                              contains(e.alias, "TRACE") ? "txtAlias" : "txtSubAlias"));
    if (contains(e.subAlias, "WIDE"))
        return refuse(refusal("You cannot have WIDE or WIDEn-N as a SubAlias ", "txtSubAlias"));
    a.Alias = asciiUpper(e.alias);
    a.SubAlias = asciiUpper(e.subAlias);
    a.RemoteCommandFrom = callsignList(asciiUpper(e.remoteCommandFrom));
    if (const std::string problem = keyProblem(e.remoteCommandKey); !problem.empty())
        return refuse(refusal("The remote command key " + problem + ".", "txtRemoteCommandKey"));
    a.RemoteCommandKey = e.remoteCommandKey; // as typed: its bytes key the proofs
    a.EnableTrace = e.trace;
    a.EnableWide = e.wide;
    a.AlwaysDigiMobiles = e.alwaysDigiMobiles;

    // Every value outside 9..60, and so outside the 16-bit range, is refused here. Up to 60, not 20: today's
    // peers keep 30 s, and a hand edit may go below 9.
    static_assert(DupeInSetup.low == 9 && DupeInSetup.high == 60, "the messages name the range");
    static_assert(DupeInSetup.low >= numericKey("Dupe").low && DupeInSetup.high <= numericKey("Dupe").high,
                  "what the dialog writes, the file takes");
    const double dupe = valueOf(e.dupe);
    if (dupe < 9)
        return refuse(refusal("Setting Dupe to less than 9 Seconds might cause problems", "txtDupe"));
    if (dupe > 60)
        return refuse(refusal("A Dupe setting between 9 and 60 seconds is better", "txtDupe"));
    a.Dupe = static_cast<int16_t>(roundedEven(dupe));

    a.ports = e.ports;
    a.IPAddress = e.ipAddress;
    // Kept as typed; a text that names no TCP port would be refused at the next start.
    constexpr NumericKey HostPort = numericKey("IPPort");
    if (!wholeIn(e.hostPort, HostPort))
        return refuse(refusal(range("Host Port", "a whole number", HostPort), "txtHostPort"));
    a.IPPort = e.hostPort;

    a.Interface = e.interface;
    a.SerialDevice = std::string(trimmedBlanks(e.serialDevice));
    if (a.Interface == interfaces::KissSerial && a.SerialDevice.empty())
        return refuse(refusal("A KISS TNC on a serial line needs its Serial Device, such as /dev/ttyUSB0 or COM3",
                              "txtSerialDevice"));
    constexpr NumericKey SerialBaud = numericKey("SerialBaud");
    if (!wholeIn(e.serialBaud, SerialBaud))
        return refuse(refusal(range("Baud", "a whole number", SerialBaud), "txtSerialBaud"));
    a.SerialBaud = e.serialBaud;
    // Left empty, the TNC keeps its own value.
    const std::tuple<const std::string&, const char*, const char*, int16_t DigiSettings::*> kissParameters[] = {
        {e.kissTxDelay, "KissTxDelay", "txtKissTxDelay", &DigiSettings::KissTxDelay},
        {e.kissPersist, "KissPersist", "txtKissPersist", &DigiSettings::KissPersist},
        {e.kissSlotTime, "KissSlotTime", "txtKissSlotTime", &DigiSettings::KissSlotTime}};
    for (const auto& [text, key, field, member] : kissParameters) {
        if (trimmedBlanks(text).empty()) {
            a.*member = -1;
            continue;
        }
        const auto value = wholeIn(text, NumericKey{"Digi", key, 0, 255, -1});
        if (!value)
            return refuse(refusal(std::string(key) + " must be a whole number from 0 to 255, or empty", field));
        a.*member = static_cast<int16_t>(*value);
    }

    a.OwnCallInWide = e.ownCallInWide;
    constexpr NumericKey MaxHops = numericKey("MaxHops");
    const auto hops = wholeIn(e.maxHops, MaxHops);
    if (!hops)
        return refuse(refusal(range("Max Hops", "a whole number", MaxHops) + " (0: any)", "txtMaxHops"));
    a.MaxHops = static_cast<int16_t>(*hops);
    constexpr NumericKey PerMinute = numericKey("MaxPerSourcePerMinute");
    const auto perMinute = wholeIn(e.maxPerSourcePerMinute, PerMinute);
    if (!perMinute)
        return refuse(refusal(range("Repeats per source a minute", "a whole number", PerMinute) + " (0: any)",
                              "txtMaxPerSourcePerMinute"));
    a.MaxPerSourcePerMinute = static_cast<int16_t>(*perMinute);
    constexpr NumericKey ChannelPerMinute = numericKey("MaxRepeatsPerMinute");
    const auto channelPerMinute = wholeIn(e.maxRepeatsPerMinute, ChannelPerMinute);
    if (!channelPerMinute)
        return refuse(refusal(range("Repeats per port a minute", "a whole number", ChannelPerMinute) + " (0: any)",
                              "txtMaxRepeatsPerMinute"));
    a.MaxRepeatsPerMinute = static_cast<int16_t>(*channelPerMinute);
    a.NewDigisAllowed = e.newDigisAllowed;

    a.DirectOnly = e.directOnly;
    constexpr NumericKey Viscous = numericKey("ViscousDelay");
    const auto viscous = wholeIn(e.viscousDelay, Viscous);
    if (!viscous)
        return refuse(refusal(range("Viscous Delay", "a whole number of seconds", Viscous) + " (0: none)",
                              "txtViscousDelay"));
    a.ViscousDelay = static_cast<int16_t>(*viscous);
    a.Preempt = e.preempt;
    a.RegionalDigi = e.regionalDigi;
    a.Filter = std::string(trimmedBlanks(e.filter));
    if (const auto parsed = PacketFilter::parse(a.Filter); const auto* error = std::get_if<FilterError>(&parsed)) {
        SetupRefusal refused = refusal("Filter: " + error->text(), "txtFilter");
        refused.column = error->column + static_cast<std::size_t>(e.filter.find(a.Filter));
        return refuse(std::move(refused));
    }

    constexpr NumericKey BeaconInterval = numericKey("BeaconInterval");
    const auto beacon = wholeIn(e.beaconInterval, BeaconInterval);
    if (!beacon)
        return refuse(refusal(range("Beacon Interval", "a whole number of minutes", BeaconInterval) + " (0: off)",
                              "txtBeaconInterval"));
    a.BeaconInterval = static_cast<int16_t>(*beacon);
    a.BeaconSymbol = std::string(trimmedBlanks(e.beaconSymbol));
    if (a.BeaconSymbol.empty())
        a.BeaconSymbol = "/#";
    if (!bAprsSymbol(a.BeaconSymbol))
        return refuse(refusal("Beacon Symbol must be a symbol table (/, \\ or an overlay 0-9, A-Z) and a symbol, "
                              "such as /# for a digipeater",
                              "txtBeaconSymbol"));
    constexpr size_t MaxComment = 43; // what an APRS position report without timestamp carries
    if (e.beaconComment.size() > MaxComment)
        return refuse(refusal("Beacon Comment must be at most 43 characters", "txtBeaconComment"));
    a.BeaconComment = e.beaconComment;
    a.BeaconPath = asciiUpper(std::string(trimmedBlanks(e.beaconPath)));
    if (a.BeaconInterval > 0) {
        if (!aprsPositionReport(a))
            return refuse(refusal("The APRS beacon needs the position as DD.MM.mmN and DDD.MM.mmE, "
                                  "for example 51.30.00N and 000.10.00W",
                                  "txtLatitude"));
    }
    if (const auto unfit = unfitCall(a))
        return refuse(refusal(std::string(unfit->label) + " " + unfit->call + " does not fit an AX.25 address: " +
                                  unfit->reason + ". " + AddressRule + ".",
                              unfit->field));
    if (const std::optional<IGateProblem> problem = checkIGate(e.igate, a)) {
        SetupRefusal refused = refusal(problem->text, problem->field);
        refused.column = problem->column;
        return refuse(std::move(refused));
    }
    outcome.result = std::move(a);
    return outcome;
}

void applySetup(const SetupApplied& a, DigiSettings& s, RuleTable& rules, PortEnabled& portEnabled)
{
    // A position typed here is kept; one shown from UI-View32 and left as it was stays UI-View32's.
    if (a.Latitude != s.Latitude || a.Longitude != s.Longitude)
        s.OwnPosition = true;
    for (const SettingKey& setting : SettingKeys)
        if (setting.setBy == SetBy::SetupDialog)
            std::visit([&](const auto& kind) { s.*kind.member = a.*kind.member; }, setting.field);
    rules = a.rules;
    std::ranges::copy(a.ports, portEnabled.begin());
}

bool CheckNum(int nKey, bool bAllowNegative)
{
    constexpr int Backspace = 8, Tab = 9, Enter = 13, CtrlC = 3, CtrlV = 22;
    return (nKey >= '0' && nKey <= '9') || nKey == Backspace || nKey == Tab || nKey == Enter || nKey == CtrlC ||
           nKey == CtrlV || (bAllowNegative && nKey == '-');
}

} // namespace kestrin
