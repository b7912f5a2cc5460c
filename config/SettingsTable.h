// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "transport/Interfaces.h"
#include "base/RegionTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrin {

// The numbers a key may hold, and its default. A number outside them is taken as the nearer end.
struct NumberRange {
    int64_t low, high, fallback;
};

// What a stored key holds, and the field of its record that holds it.
template <class Record>
struct Flag {
    bool Record::*member;
    bool fallback = false;
};

template <class Record>
struct Text {
    std::string Record::*member;
    const char* fallback = "";
};

template <class Record, class Int>
struct Number {
    Int Record::*member;
    NumberRange range;
};

// A number kept as it was typed, as the engine's TCP port is.
struct NumberText {
    std::string DigiSettings::*member;
    NumberRange range;
};

// One of a fixed set of words, read in any letter case and kept as spelt here.
// Any other word is refused at start: taking the default instead would, for
// Interface, talk to another kind of engine than the operator named.
struct Choice {
    std::string DigiSettings::*member;
    std::span<const char* const> values;
    const char* fallback;
};

// Callsigns, stored with commas between them.
struct CallsignList {
    std::vector<std::string> DigiSettings::*member;
};

// When a save writes a key.
enum class Saved {
    Always,
    WhenSet,        // absent until set to other than its default, then kept up to date
    WithOwnPosition // the station's own position only: one from UI-View32 is read there again at every start
};

enum class SetBy {
    SetupDialog, // Ok writes it
    FileOnly,    // only a hand edit of the file changes it
};

using SettingFlag = Flag<DigiSettings>;
using SettingText = Text<DigiSettings>;
using SettingNumber = Number<DigiSettings, int16_t>;

// The Setup dialog's control of a key: its objectName, the label beside it (or
// its caption) and its tab, as the start-up messages name them. When Ok refuses
// a number, it names the field as `named` (or by its label), with what the number
// counts and what 0 stands for, if the refusal says so.
struct SetupField {
    const char* objectName = nullptr; // nullptr: the dialog does not show the key
    const char* label = nullptr;
    const char* tab = nullptr;
    const char* named = nullptr;
    const char* counts = nullptr; // "minutes": "a whole number of minutes"
    const char* zero = nullptr;   // "any": "(0: any)"
    bool blank = false;           // the key's default, its lowest value, is shown as an empty field

    constexpr const char* refusedAs() const { return named ? named : label; }
};

struct SettingKey {
    using Kind = std::variant<SettingFlag, SettingText, SettingNumber, NumberText, Choice, CallsignList>;

    constexpr SettingKey(const char* section, const char* key, Kind field, Saved saved = Saved::Always,
                         SetBy setBy = SetBy::SetupDialog)
        : section(section), key(key), field(field), saved(saved), setBy(setBy)
    {
    }
    // A key the Setup dialog edits in the control named.
    constexpr SettingKey(const char* section, const char* key, Kind field, SetupField dialog,
                         Saved saved = Saved::Always)
        : section(section), key(key), field(field), saved(saved), dialog(dialog)
    {
    }

    const char* section;
    const char* key;
    Kind field;
    Saved saved = Saved::Always;
    SetBy setBy = SetBy::SetupDialog;
    SetupField dialog = {};
};

namespace limits {
constexpr int64_t Int16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t Int16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
} // namespace limits

inline constexpr const char* PreemptValues[] = {"Off", "Trace", "Mark", "Drop"};
inline constexpr const char* InterfaceValues[] = {interfaces::Agw.data(), interfaces::KissTcp.data(),
                                                   interfaces::KissSerial.data()};
// The Setup dialog refuses below 9 s: late copies through other digipeaters are
// then repeated again. A hand edit may still ask for less, down to 0 (off).
inline constexpr NumberRange DupeInSetup{9, 60, 9};

// Every scalar setting, in the order a save writes them. Loading reads each
// one's default and range from here, and the Setup dialog checks against the
// same ranges, so a value Ok writes is read back. A key the dialog edits names
// its control: the dialog fills, reads and checks its number fields by that.
inline constexpr SettingKey SettingKeys[] = {
    {"Digi", "Enabled", SettingFlag{&DigiSettings::Enabled}, {"chkEnableDigi", "Enable Digi", "General"}},
    {"Digi", "IgnoreIgate", SettingFlag{&DigiSettings::IgnoreIgate},
     {"chkIgnoreIgate", "Ignore ALL Igate Traffic", "Basic Digi"}},
    {"Digi", "Dupe", SettingNumber{&DigiSettings::Dupe, {0, 60, 9}}, // aprx and Dire Wolf keep 30 s
     {"txtDupe", "Dupe Secs", "Basic Digi"}},
    {"Digi", "Alias", SettingText{&DigiSettings::Alias}, {"txtAlias", "Alias", "Basic Digi"}},
    {"Digi", "SubAlias", SettingText{&DigiSettings::SubAlias}, {"txtSubAlias", "Sub Alias", "Basic Digi"}},
    {"Digi", "EnableWide", SettingFlag{&DigiSettings::EnableWide}, {"chkWide", "Enable Widen-n", "Basic Digi"}},
    {"Digi", "EnableTrace", SettingFlag{&DigiSettings::EnableTrace}, {"chkTrace", "Enable Tracen-n", "Basic Digi"}},
    {"Digi", "Callsign", SettingText{&DigiSettings::Callsign, "NOCALL"}, {"txtCallsign", "Callsign", "General"}},
    {"Digi", "IPAddress", SettingText{&DigiSettings::IPAddress, "127.0.0.1"}, {"txtIpAddress", "Host IP", "AGWPE"}},
    {"Digi", "IPPort", NumberText{&DigiSettings::IPPort, {1, 65535, 8000}}, // checked as the TCP port it names
     {"txtHostPort", "Host Port", "AGWPE"}},
    {"Digi", "Port", SettingNumber{&DigiSettings::Port, {limits::Int16Min, limits::Int16Max, 0}},
     Saved::Always, SetBy::FileOnly},
    {"Digi", "AlwaysDigiMobiles", SettingFlag{&DigiSettings::AlwaysDigiMobiles, true},
     {"chkAlwaysDigiMobiles", "Always Digi mobiles", "Basic Digi"}},
    {"Digi", "SupressLong", SettingFlag{&DigiSettings::SupressLong}, Saved::Always, SetBy::FileOnly},
    {"Digi", "Log", SettingFlag{&DigiSettings::Log}, {"chkLog", "Log Digi details to file", "General"}},
    {"Digi", "Buffer", SettingNumber{&DigiSettings::Buffer, {0, limits::Int16Max, 500}},
     {"txtBuff", "Buffer Size", "General"}},
    {"Digi", "RemoteCommandFrom", CallsignList{&DigiSettings::RemoteCommandFrom},
     {"txtRemoteCommandFrom", "Remote commands from", "Basic Digi"}},
    {"Digi", "RemoteCommandKey", SettingText{&DigiSettings::RemoteCommandKey},
     {"txtRemoteCommandKey", "Remote command key", "Basic Digi"}, Saved::WhenSet},
    {"Digi", "Latitude", SettingText{&DigiSettings::Latitude}, {"txtLatitude", "Latitude", "General"},
     Saved::WithOwnPosition},
    {"Digi", "Longitude", SettingText{&DigiSettings::Longitude}, {"txtLongitude", "Longitude", "General"},
     Saved::WithOwnPosition},
    // From here on, the keys come after the tables in the file.
    {"Digi", "DigiTxInterval", SettingNumber{&DigiSettings::DigiTxInterval, {10, limits::Int16Max, 10}},
     {"txtTxInterval", "Tx Interval", "General"}},
    {"Digi", "DigiTxPath", SettingText{&DigiSettings::DigiTxPath}, {"txtPath", "Path", "General"}},
    {"Digi", "DigiTxPort", SettingNumber{&DigiSettings::DigiTxPort, {0, 255, 0}}, {"txtTxPort", "Tx Port", "General"}},
    {"Digi", "OwnCallInWide", SettingFlag{&DigiSettings::OwnCallInWide},
     {"chkOwnCallInWide", "Own call in WIDEn-N paths", "Basic Digi"}, Saved::WhenSet},
    // WIDE7-7 is the most a path can ask; 0: any.
    {"Digi", "MaxHops", SettingNumber{&DigiSettings::MaxHops, {0, 7, 0}},
     {"txtMaxHops", "Max Hops", "Basic Digi", nullptr, nullptr, "any"}, Saved::WhenSet},
    {"Digi", "MaxPerSourcePerMinute", SettingNumber{&DigiSettings::MaxPerSourcePerMinute, {0, limits::Int16Max, 0}},
     {"txtMaxPerSourcePerMinute", "Per source a minute", "Basic Digi", "Repeats per source a minute", nullptr, "any"},
     Saved::WhenSet},
    {"Digi", "MaxRepeatsPerMinute", SettingNumber{&DigiSettings::MaxRepeatsPerMinute, {0, limits::Int16Max, 0}},
     {"txtMaxRepeatsPerMinute", "Per port a minute", "Basic Digi", "Repeats per port a minute", nullptr, "any"},
     Saved::WhenSet},
    {"Digi", "NewDigisAllowed", SettingFlag{&DigiSettings::NewDigisAllowed},
     {"chkNewDigisAllowed", "New digipeaters allowed", "Basic Digi"}, Saved::WhenSet},
    {"Digi", "BeaconInterval", SettingNumber{&DigiSettings::BeaconInterval, {0, limits::Int16Max, 0}},
     {"txtBeaconInterval", "Interval (mins)", "General", "Beacon Interval", "minutes", "off"}, Saved::WhenSet},
    {"Digi", "BeaconSymbol", SettingText{&DigiSettings::BeaconSymbol, "/#"}, // a digipeater
     {"txtBeaconSymbol", "Symbol", "General"}, Saved::WhenSet},
    {"Digi", "BeaconComment", SettingText{&DigiSettings::BeaconComment}, {"txtBeaconComment", "Comment", "General"},
     Saved::WhenSet},
    {"Digi", "BeaconPath", SettingText{&DigiSettings::BeaconPath},
     {"txtBeaconPath", "Path", "General", "Path of the APRS beacon"}, Saved::WhenSet},
    {"Digi", "DirectOnly", SettingFlag{&DigiSettings::DirectOnly},
     {"chkDirectOnly", "Direct only (fill-in)", "Basic Digi"}, Saved::WhenSet},
    // aprx's range: a longer hold makes the repeat arrive after the frame has gone stale.
    {"Digi", "ViscousDelay", SettingNumber{&DigiSettings::ViscousDelay, {0, 9, 0}},
     {"txtViscousDelay", "Viscous Delay", "Basic Digi", nullptr, "seconds", "none"}, Saved::WhenSet},
    {"Digi", "Preempt", Choice{&DigiSettings::Preempt, PreemptValues, "Off"}, {"cboPreempt", "Preempt", "Basic Digi"},
     Saved::WhenSet},
    {"Digi", "RegionalDigi", SettingFlag{&DigiSettings::RegionalDigi},
     {"chkRegionEnable", "Enable Regional Digi", "Region"}, Saved::WhenSet},
    {"Digi", "Filter", SettingText{&DigiSettings::Filter}, {"txtFilter", "Filter", "Rules"}, Saved::WhenSet},
    {"Digi", "Interface", Choice{&DigiSettings::Interface, InterfaceValues, interfaces::Agw.data()},
     {"cboInterface", "Interface", "AGWPE"}, Saved::WhenSet},
    {"Digi", "SerialDevice", SettingText{&DigiSettings::SerialDevice}, {"txtSerialDevice", "Serial Device", "AGWPE"},
     Saved::WhenSet},
    {"Digi", "SerialBaud", NumberText{&DigiSettings::SerialBaud, {50, 4000000, 9600}},
     {"txtSerialBaud", "Baud", "AGWPE"}, Saved::WhenSet},
    // -1: not set, the TNC keeps its own value.
    {"Digi", "KissTxDelay", SettingNumber{&DigiSettings::KissTxDelay, {-1, 255, -1}},
     {"txtKissTxDelay", "TX Delay", "AGWPE", "KissTxDelay", nullptr, nullptr, true}, Saved::WhenSet},
    {"Digi", "KissPersist", SettingNumber{&DigiSettings::KissPersist, {-1, 255, -1}},
     {"txtKissPersist", "Persist", "AGWPE", "KissPersist", nullptr, nullptr, true}, Saved::WhenSet},
    {"Digi", "KissSlotTime", SettingNumber{&DigiSettings::KissSlotTime, {-1, 255, -1}},
     {"txtKissSlotTime", "Slot Time", "AGWPE", "KissSlotTime", nullptr, nullptr, true}, Saved::WhenSet},
    // 0: off. Below 10 minutes, maps would be fed faster than they draw; a day is the most that still graphs.
    {"Digi", "TelemetryInterval", SettingNumber{&DigiSettings::TelemetryInterval, {0, 1440, 0}}, Saved::WhenSet,
     SetBy::FileOnly},
    // Days of daily frame logs kept; 0: all.
    {"Digi", "KeepLogDays", SettingNumber{&DigiSettings::KeepLogDays, {0, limits::Int16Max, 0}}, Saved::WhenSet,
     SetBy::FileOnly},
    {"Digi", "HttpAddress", SettingText{&DigiSettings::HttpAddress, "127.0.0.1"}, Saved::WhenSet, SetBy::FileOnly},
    {"Digi", "HttpPort", NumberText{&DigiSettings::HttpPort, {0, 65535, 0}}, Saved::WhenSet, SetBy::FileOnly},
    {"Digi", "HttpPassword", SettingText{&DigiSettings::HttpPassword}, Saved::WhenSet, SetBy::FileOnly},
    // The IGate, on the Setup dialog's IGate tab.
    {"IGate", "Servers", SettingText{&DigiSettings::IGateServers}, {"txtIGateServers", "APRS-IS servers", "IGate"},
     Saved::WhenSet},
    {"IGate", "Passcode", SettingText{&DigiSettings::IGatePasscode}, {"txtIGatePasscode", "Passcode", "IGate"},
     Saved::WhenSet},
    {"IGate", "Filter", SettingText{&DigiSettings::IGateFilter}, {"txtIGateFilter", "Login filter", "IGate"},
     Saved::WhenSet},
    {"IGate", "Callsign", SettingText{&DigiSettings::IGateCallsign}, {"txtIGateCallsign", "IGate callsign", "IGate"},
     Saved::WhenSet},
    {"IGate", "IGateTx", SettingFlag{&DigiSettings::IGateTx},
     {"chkIGateTx", "Send messages from APRS-IS on the air", "IGate"}, Saved::WhenSet},
    {"IGate", "HeardMinutes", SettingNumber{&DigiSettings::IGateHeardMinutes, {1, 1440, 30}},
     {"txtHeardMinutes", "Addressee heard within (min)", "IGate"}, Saved::WhenSet},
    {"IGate", "MaxHopsTo", SettingNumber{&DigiSettings::IGateMaxHopsTo, {0, 7, 2}},
     {"txtMaxHopsTo", "and within (hops)", "IGate"}, Saved::WhenSet},
    {"IGate", "TxLimit", SettingText{&DigiSettings::IGateTxLimit, "6/10"}, {"txtTxLimit", "Transmit limit", "IGate"},
     Saved::WhenSet},
    {"IGate", "TxPath", SettingText{&DigiSettings::IGateTxPath, "WIDE1-1"}, {"txtTxPath", "Transmit path", "IGate"},
     Saved::WhenSet},
    {"IGate", "StatusMinutes", SettingNumber{&DigiSettings::IGateStatusMinutes, {0, 1440, 0}},
     {"txtStatusMinutes", "Status beacon every (min)", "IGate"}, Saved::WhenSet},
    {"IGate", "DigiWhenIsDown", SettingFlag{&DigiSettings::IGateDigiWhenIsDown},
     {"chkDigiWhenIsDown", "Fill-in digipeating while APRS-IS is unreachable", "IGate"}, Saved::WhenSet},
    {"IGate", "RfToIsFilter", SettingText{&DigiSettings::RfToIsFilter},
     {"txtRfToIsFilter", "RF to APRS-IS filter", "IGate"}, Saved::WhenSet},
    {"IGate", "IsToRfFilter", SettingText{&DigiSettings::IsToRfFilter},
     {"txtIsToRfFilter", "APRS-IS to RF filter", "IGate"}, Saved::WhenSet},
};

// Where a key is in its table; a name not there does not compile.
template <class Row, size_t Size>
consteval size_t indexOf(const Row (&rows)[Size], std::string_view key)
{
    for (size_t n = 0; n < Size; ++n)
        if (rows[n].key == key)
            return n;
    throw "not in the table";
}

// The row of a key, the first of that name; a name not in the table does not compile.
consteval const SettingKey& settingKey(std::string_view key)
{
    return SettingKeys[indexOf(SettingKeys, key)];
}

// The keys a file has before the tables, and those after them.
inline constexpr std::span<const SettingKey> KeysBeforeTables =
    std::span(SettingKeys).first(indexOf(SettingKeys, "DigiTxInterval"));
inline constexpr std::span<const SettingKey> KeysAfterTables =
    std::span(SettingKeys).subspan(indexOf(SettingKeys, "DigiTxInterval"));

// The per-index tables: each column's key is its prefix and the index, "DigiFrom 0" to "DigiFrom 100".
template <class Record, class Field>
struct TableColumn {
    const char* key; // the prefix of its keys
    Field field;
};

using DigiFromColumn =
    TableColumn<DigiFromEntry, std::variant<Text<DigiFromEntry>, Flag<DigiFromEntry>, Number<DigiFromEntry, int32_t>>>;
using RegionColumn = TableColumn<RegionRecord, std::variant<Text<RegionRecord>, Flag<RegionRecord>>>;

// In the order a save writes them: column by column, the port switches before the last one.
inline constexpr DigiFromColumn DigiFromColumns[] = {
    {"DigiFrom", Text<DigiFromEntry>{&DigiFromEntry::DigiFrom}},
    {"DigiHrdTime", Number<DigiFromEntry, int32_t>{&DigiFromEntry::DigiHrdTime, {0, limits::Int32Max, 0}}},
    {"bDigiFrom", Flag<DigiFromEntry>{&DigiFromEntry::bDigiFrom}},
    {"DigiFromLat", Text<DigiFromEntry>{&DigiFromEntry::DigiFromLat}},
    {"DigiFromLon", Text<DigiFromEntry>{&DigiFromEntry::DigiFromLon}},
    {"DigiFromLast", Text<DigiFromEntry>{&DigiFromEntry::DigiFromLast}},
};
inline constexpr std::span<const DigiFromColumn> DigiFromColumnsBeforePorts =
    std::span(DigiFromColumns).first(indexOf(DigiFromColumns, "DigiFromLast"));
inline constexpr std::span<const DigiFromColumn> DigiFromColumnsAfterPorts =
    std::span(DigiFromColumns).subspan(indexOf(DigiFromColumns, "DigiFromLast"));
inline constexpr const char* DigiFromSection = "Digi";

// Record by record, each with all its columns.
inline constexpr RegionColumn RegionColumns[] = {
    {"RegionStartX", Text<RegionRecord>{&RegionRecord::RegionStartX}},
    {"RegionStartY", Text<RegionRecord>{&RegionRecord::RegionStartY}},
    {"RegionEndX", Text<RegionRecord>{&RegionRecord::RegionEndX}},
    {"RegionEndY", Text<RegionRecord>{&RegionRecord::RegionEndY}},
    {"RegiondEnabled", Flag<RegionRecord>{&RegionRecord::RegiondEnabled}},
};
inline constexpr const char* RegionSection = "Regions";

struct IndexedKey {
    const char* section;
    const char* prefix;
    SetupField dialog = {};
};
inline constexpr IndexedKey RuleKey{"Rules", "Rule"};
// A file that holds a value of one of these keys is written readable by its owner only.
struct NamedKey {
    const char* section;
    const char* key;
};
inline constexpr NamedKey SecretKeys[] = {{"Digi", "RemoteCommandKey"}, {"Digi", "HttpPassword"},
                                          {"IGate", "Passcode"}};
inline constexpr IndexedKey PortEnabledKey{"Digi", "PortEnabled", {"trvAGWPorts", "the port list", "AGWPE"}};
constexpr int StoredPorts = 33; // PortEnabled 0..32; the others are memory only
// "PortBaud 0": the bit rate of the port PortEnabled 0 switches, when not 1200; written once set.
inline constexpr IndexedKey PortBaudKey{"Digi", "PortBaud"};
inline constexpr NumberRange PortBaudRange{50, 1000000, 1200};
// "Beacon 1": a beacon line, set only by a hand edit of the file.
inline constexpr IndexedKey BeaconKey{"Digi", "Beacon"};
// "Route 0" to "Route 15": FROM>TO [filter], read at start and set on the Rules tab.
inline constexpr IndexedKey RouteKey{"Digi", "Route"};
// "Callsign 2", "SubAlias 2": the station's names on port 2, as "Port=2" numbers it; set only by
// a hand edit. Named after the keys they stand in for, so not among the names that must differ.
inline constexpr IndexedKey PortCallsignKey{"Digi", "Callsign"};
inline constexpr IndexedKey PortSubAliasKey{"Digi", "SubAlias"};

namespace settings_table {

consteval bool keysDiffer()
{
    // A key is named by its section too: [IGate] has a Callsign and a Filter of its own.
    std::vector<std::pair<std::string_view, std::string_view>> keys;
    for (const SettingKey& setting : SettingKeys)
        keys.emplace_back(setting.section, setting.key);
    for (const DigiFromColumn& column : DigiFromColumns)
        keys.emplace_back(DigiFromSection, column.key);
    for (const RegionColumn& column : RegionColumns)
        keys.emplace_back(RegionSection, column.key);
    for (const IndexedKey& indexed : {RuleKey, PortEnabledKey, PortBaudKey, BeaconKey, RouteKey})
        keys.emplace_back(indexed.section, indexed.prefix);
    std::ranges::sort(keys);
    return std::ranges::adjacent_find(keys) == keys.end();
}
static_assert(keysDiffer(), "a key is named twice");

} // namespace settings_table

// The Setup dialog's control of a key, a table's by its prefix; nullptr when the dialog does not show it,
// as it shows none of a further link's section.
inline const SetupField* setupFieldOf(std::string_view section, std::string_view key)
{
    for (const SettingKey& setting : SettingKeys)
        if (setting.section == section && setting.key == key && setting.dialog.objectName)
            return &setting.dialog;
    return section == PortEnabledKey.section && key == PortEnabledKey.prefix ? &PortEnabledKey.dialog : nullptr;
}

// The engine keys: link 0's in [Digi], each further link's in a section of its own, "[Link 1]" to
// "[Link 3]". A further link's section is read at start and written only by hand.
constexpr int MaxLinks = 4;
inline constexpr std::string_view LinkKeyNames[] = {"Interface",    "IPAddress",  "IPPort",      "SerialDevice",
                                                    "SerialBaud",   "KissTxDelay", "KissPersist", "KissSlotTime"};
inline constexpr std::string_view LinkSectionPrefix = "Link";
// A link's ports take the station's port numbers in blocks of this many: engine port p of link n
// is station port n * PortsPerLink + p. Link 0's ports keep their numbers whatever their count.
constexpr int PortsPerLink = 8;

inline bool isLinkKey(std::string_view key)
{
    return std::ranges::find(LinkKeyNames, key) != std::end(LinkKeyNames);
}

// A key that holds a whole number, as the start-up checks tell of it.
struct NumericKey {
    const char* section;
    const char* key; // for a table, the prefix of its keys ("DigiHrdTime 0" to "DigiHrdTime 100")
    int64_t low, high, fallback;
    bool table = false;
};

namespace settings_table {

// A copy, not a pointer: the sanitizers' null checks are not constant expressions.
template <class Field>
constexpr std::optional<NumberRange> rangeOf(const Field& field)
{
    return std::visit(
        [](const auto& kind) -> std::optional<NumberRange> {
            if constexpr (requires { kind.range; })
                return kind.range;
            else
                return std::nullopt;
        },
        field);
}

template <class Visit>
constexpr void forEachNumber(Visit visit)
{
    for (const SettingKey& setting : SettingKeys)
        if (const std::optional<NumberRange> range = rangeOf(setting.field))
            visit(NumericKey{setting.section, setting.key, range->low, range->high, range->fallback});
    for (const DigiFromColumn& column : DigiFromColumns)
        if (const std::optional<NumberRange> range = rangeOf(column.field))
            visit(NumericKey{DigiFromSection, column.key, range->low, range->high, range->fallback, true});
    visit(NumericKey{PortBaudKey.section, PortBaudKey.prefix, PortBaudRange.low, PortBaudRange.high,
                     PortBaudRange.fallback, true});
}

consteval size_t numberCount()
{
    size_t count = 0;
    forEachNumber([&](const NumericKey&) { ++count; });
    return count;
}

consteval std::array<NumericKey, numberCount()> numericKeys()
{
    std::array<NumericKey, numberCount()> keys{};
    size_t n = 0;
    forEachNumber([&](const NumericKey& key) { keys[n++] = key; });
    return keys;
}

} // namespace settings_table

// Every key that holds a number, taken from the tables above.
inline constexpr auto NumericKeys = settings_table::numericKeys();

// The entry of a key; a name not in the table does not compile.
consteval const NumericKey& numericKey(std::string_view key)
{
    for (const NumericKey& entry : NumericKeys)
        if (std::string_view(entry.key) == key)
            return entry;
    throw "not a numeric key";
}

} // namespace kestrin
