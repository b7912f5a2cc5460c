// SPDX-License-Identifier: GPL-3.0-or-later
// What a person is told at start, for the settings they wrote.

#include "support/Fakes.h"
#include "support/StoredRecords.h"

#include "config/SettingsStore.h"
#include "shell/StartupChecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string_view>
#include <type_traits>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Writes settings files into temporary folders, loads them with LoadSettings and compares what the
// start-up code then reports with tables of expected results. The warnings are compared as whole
// texts; the findings of startupChecks by the beginning of the text, the icon, the exit status and
// the logging flag. The load has to come first, as both functions are given the context that it
// fills. Expected texts carry %1 for the path of the settings file, because the temporary folder
// differs on each run. Further tests cover how findings are shown and logged, folder preparation,
// and the permissions of a file that holds a secret.
void writeFile(const QString& path, const std::string& bytes)
{
    // Some callers name a file in a folder that does not exist yet, such as UI-View32 or store,
    // and opening for writing creates no folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal assertion in a helper leaves only the helper. The test is marked as failed, but its
    // body goes on after the call.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // Written by length and without the Text flag, so control bytes, non-ASCII bytes and line ends
    // reach the file exactly as the case spells them.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A station that repeats on the engine's first port and does not beacon: nothing to say.
const std::string Station = "[Digi]\n"                 // line 1
                            "Callsign=QQ1AB\n"         // line 2
                            "SubAlias=QQ1AB\n"         // line 3
                            "Enabled=True\n"           // line 4
                            "PortEnabled 0=True\n";    // line 5

// A station that beacons under its sub-alias.
const std::string Beacons = "[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-10\nEnabled=True\nPortEnabled 0=True\n"
                            "DigiTxInterval=30\n";

// StartupWarnings compares whole texts, so this must match the program's wording character for
// character once %1 is replaced.
const std::string Off = "Digipeating is off (Enabled=False in [Digi] of %1), so nothing heard is repeated. "
                        "Set Enabled=True to digipeat.";
const std::string NoPort = "No port is enabled (no PortEnabled N=True in [Digi] of %1), so nothing heard is "
                           "repeated. Set PortEnabled 0=True for the engine's first port, shown as Port=1.";

// Tied to the values in Beacons: QQ1AB-10 is its SubAlias and 30 its DigiTxInterval. A case with
// another interval needs its own text, like the one below that leaves the key out and expects the
// default of 10 minutes.
const std::string NoPosition = "Beacons are set (as QQ1AB-10, every 30 minutes) but the station's position is not "
                               "known, so none are sent. Set Latitude and Longitude in [Digi] of %1, in the form "
                               "51.30.00N and 000.10.00W.";

// The last two members have defaults, so most headless cases stop after the expected texts. A case
// for the windows has to pass {} for uiViewIni to reach reader.
struct WarningCase {
    const char* name;
    std::string kestrinIni; // "%F": a folder of that name instead of the file
    std::vector<std::string> expected; // "%1" stands for the path of Kestrin.ini
    std::string uiViewIni = {};        // UIview32.ini of a UI-View32 installation, when given
    MessagesFor reader = MessagesFor::Headless;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const WarningCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupWarnings : public ::testing::TestWithParam<WarningCase>, public ContextFixture {
protected:
    QTemporaryDir storeDir;
    // Initialised from storeDir, so it has to be declared after it: members are built in the order
    // of their declaration.
    SettingsStore store{storeDir.path()};
};

TEST_P(StartupWarnings, SayWhatToChange)
{
    const WarningCase& c = GetParam();
    // A folder in the file's place makes the name exist yet unreadable as a file, which is a
    // different finding from a file that is absent.
    if (c.kestrinIni == "%F")
        ASSERT_TRUE(QDir(storeDir.path()).mkdir("Kestrin.ini"));
    else
        writeFile(store.fileOf("Kestrin"), c.kestrinIni);
    // An empty text means that no UI-View32 installation is set up at all, neither the entry that
    // points to it nor its ini file.
    if (!c.uiViewIni.empty()) {
        const QString folder = QDir(storeDir.path()).filePath("UI-View32");
        // Program Folder leads from the store to the folder that holds UIview32.ini. Both files
        // must be in place before the load, or the position in the second would not be found.
        writeFile(store.fileOf("Peak Systems"), "[UI-View32]\nProgram Folder=" + folder.toStdString() + "\n");
        writeFile(QDir(folder).filePath("UIview32.ini"), c.uiViewIni);
    }
    LoadSettings(storedRecords(ctx), store, ctx.tracer);

    // encodeName turns the path into the local 8-bit file name encoding, the form that the
    // expected messages contain.
    const std::string file = QFile::encodeName(store.fileOf("Kestrin")).toStdString();
    std::vector<std::string> expected;
    for (const std::string& line : c.expected)
        expected.push_back(replaced(line, "%1", file));
    // Compares the whole list, so an additional warning, a missing one or a changed order fails as
    // well as a changed text.
    EXPECT_EQ(startupWarnings(ctx, store, c.reader), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StartupWarnings,
    ::testing::Values(
        WarningCase{"StationThatRepeats", Station, {}},
        WarningCase{"OnlyTheCallsign", "[Digi]\nCallsign=QQ1AB\n", {Off, NoPort}},
        WarningCase{"RepeatedSectionAndKeyFirstWins", Station + "[digi]\n" + "Enabled=False\n",
                    {"%1, line 6: [digi] again (first on line 1). Where both set a key, the first value is used; "
                     "make them one section.",
                     "%1, line 7: Enabled set again in [digi] (first on line 4). The first value is used; remove "
                     "one of the lines."}},
        WarningCase{"EnabledFalse", "[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB\nEnabled=False\nPortEnabled 3=True\n",
                    {Off}},
        WarningCase{"NoPortEnabled", "[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB\nEnabled=True\nPortEnabled 0=False\n",
                    {NoPort}},
        WarningCase{"KeySetThreeTimes", Station + "SubAlias=x\n[Digi]\nSubAlias=QQ1AB-10\n",
                    {"%1, line 6: SubAlias set again in [Digi] (first on line 3). The first value is used; remove "
                     "one of the lines.",
                     "%1, line 7: [Digi] again (first on line 1). Where both set a key, the first value is used; "
                     "make them one section.",
                     "%1, line 8: SubAlias set again in [Digi] (first on line 3). The first value is used; remove "
                     "one of the lines."}},
        WarningCase{"BeaconsSetNoPositionKnown", Beacons, {NoPosition}},
        WarningCase{"BeaconsWithUiViewLatitudeOnly", Beacons, {NoPosition}, "[STATION]\nLATITUDE = 5130.00N\n"},
        WarningCase{"BeaconsWithUiViewLongitudeOnly", Beacons, {NoPosition}, "[STATION]\nLONGITUDE = 00010.00W\n"},
        WarningCase{"BeaconsWithUiViewPosition",
                    "[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-10\nEnabled=True\nPortEnabled 0=True\n",
                    {},
                    "[STATION]\nLATITUDE = 5130.00N\nLONGITUDE = 00010.00W\n"},
        // Out of range: the nearer end, never the default, which for MaxHops would be any.
        WarningCase{"NegativeDupe", Station + "Dupe=-5\n",
                    {"%1: [Digi] Dupe=-5 is out of range (it must be a whole number from 0 to 60); 0 is used. The "
                     "line is kept as written."}},
        WarningCase{"MaxHopsTooMany", Station + "MaxHops=99\n",
                    {"%1: [Digi] MaxHops=99 is out of range (it must be a whole number from 0 to 7); 7 is used. The "
                     "line is kept as written."}},
        WarningCase{"BufferOutOfRange", Station + "Buffer=999999999\n",
                    {"%1: [Digi] Buffer=999999999 is out of range (it must be a whole number from 0 to 32767); "
                     "32767 is used. The line is kept as written."}},
        WarningCase{"IntervalNotANumber", Station + "DigiTxInterval=abc\n",
                    {"%1: [Digi] DigiTxInterval=abc cannot be used (it must be a whole number from 10 to 32767); "
                     "the default 10 is used. The line is kept as written."}},
        WarningCase{"InterfaceUnknown", Station + "Interface=AX25\n",
                    {"%1: [Digi] Interface=AX25 cannot be used: it must be one of AGW, KISS-TCP, KISS-Serial, in any "
                     "letter case. Kestrin does not start with it: set one of them, then start Kestrin again."}},
        WarningCase{"InterfaceInOtherCase", Station + "Interface=kiss-tcp\nPreempt=TRACE\n", {}},
        WarningCase{"TelemetryFasterThanMapsGraph", Station + "TelemetryInterval=5\n",
                    {"TelemetryInterval=5 in [Digi] of %1 is below 10 minutes, so telemetry is sent every 10 minutes. "
                     "Set it to 10 or more, or 0 for none."}},
        WarningCase{"BeaconLinesMalformed",
                    Station + "Beacon 1=every=30 status=Hilltop digi\nBeacon 2=every=0 status=x\n"
                              "Beacon 3=every=60 lat=51.30.00N\nBeacon 0=every=10 status=x\n",
                    {"Beacon 0=every=10 status=x in [Digi] of %1 is refused: beacon 0 is the BeaconInterval one; "
                     "number the others from 1. It is not sent; the other beacons are.",
                     "Beacon 2=every=0 status=x in [Digi] of %1 is refused: every=0 is not a whole number of minutes "
                     "from 1 to 1440. It is not sent; the other beacons are.",
                     "Beacon 3=every=60 lat=51.30.00N in [Digi] of %1 is refused: lat= and lon= go together. It is "
                     "not sent; the other beacons are."}},
        WarningCase{"BeaconLineAtAPositionNotKnown", Station + "Beacon 1=every=30 comment=Hilltop\n",
                    {"Beacon 1=every=30 comment=Hilltop in [Digi] of %1 is refused: the station's position is not "
                     "known: set Latitude and Longitude, or give lat= and lon=. It is not sent; the other beacons "
                     "are."}},
        WarningCase{"FlagNotAFlag", Station + "Log=yes\n",
                    {"%1: [Digi] Log=yes cannot be used (it must be True or False); the default False is used. "
                     "The line is kept as written."}},
        WarningCase{"ShadowedRule", Station + "[Rules]\nRule 0=+QQ*\nRule 1=-QQ1AB\nRule 2=+*\n",
                    {"Rule 1 \"-QQ1AB\" never decides: rule 0 \"+QQ*\" matches every source it matches, so it is "
                     "never reached. Move Rule 1 above Rule 0 in [Rules] of %1, or delete it."}},
        WarningCase{"KestrinIniIsAFolder", "%F",
                    {"%1 is a folder, not a file. Remove or rename it; Kestrin keeps its settings in a file of that "
                     "name.",
                     Off, NoPort}}),
    [](const auto& info) { return std::string(info.param.name); });

// Has no %1, since the operator is sent to a menu and not to a file; the replacement in the test
// then leaves the text as it is.
const std::string WindowsOff =
    "Digipeating is off, so nothing heard is repeated. To digipeat: Edit \u2192 Setup Digi\u2026 \u2192 General: "
    "tick Enable Digi.";
const std::string WindowsNoPort = "No port is enabled, so nothing heard is repeated. To repeat: Edit \u2192 Setup "
                                  "Digi\u2026 \u2192 AGWPE: tick the radio port.";

// Under the windows the Setup dialog's tab and field are named, not the keys.
INSTANTIATE_TEST_SUITE_P(
    Windows, StartupWarnings,
    ::testing::Values(
        WarningCase{"OnlyTheCallsign", "[Digi]\nCallsign=QQ1AB\n", {WindowsOff, WindowsNoPort}, {},
                    MessagesFor::Windows},
        WarningCase{"BeaconsSetNoPositionKnown",
                    "[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-10\nEnabled=True\nPortEnabled 0=True\n",
                    {"Beacons are set (as QQ1AB-10, every 10 minutes) but the station's position is not known, so "
                     "none are sent. To send them: Edit \u2192 Setup Digi\u2026 \u2192 General: enter Latitude and "
                     "Longitude, in the form 51.30.00N and 000.10.00W."},
                    {},
                    MessagesFor::Windows},
        WarningCase{"DupeOutOfRange", Station + "Dupe=99\n",
                    {"%1: [Digi] Dupe=99 is out of range (it must be a whole number from 0 to 60); 60 is used. The "
                     "line is kept as written. To set another: Edit \u2192 Setup Digi\u2026 \u2192 Basic Digi: "
                     "Dupe Secs."},
                    {},
                    MessagesFor::Windows},
        WarningCase{"PortFlag", Station + "PortEnabled 2=on\n",
                    {"%1: [Digi] PortEnabled 2=on cannot be used (it must be True or False); the default False is "
                     "used. The line is kept as written. To set another: Edit \u2192 Setup Digi\u2026 \u2192 "
                     "AGWPE: the port list."},
                    {},
                    MessagesFor::Windows},
        WarningCase{"ShadowedRule", Station + "[Rules]\nRule 0=+*\nRule 1=-QQ1AB\n",
                    {"Rule 1 \"-QQ1AB\" never decides: rule 0 \"+*\" matches every source it matches, so it is "
                     "never reached. To reorder or delete it: Edit \u2192 Setup Digi\u2026 \u2192 Rules."},
                    {},
                    MessagesFor::Windows},
        // Every key the dialog edits is named by its place there; a further link's, which it does not, by itself.
        WarningCase{"KissParameterOutOfRange", Station + "KissPersist=300\n[Link 1]\nInterface=KISS-TCP\nKissPersist=300\n",
                    {"%1: [Digi] KissPersist=300 is out of range (it must be a whole number from -1 to 255); 255 is "
                     "used. The line is kept as written. To set another: Edit \u2192 Setup Digi\u2026 \u2192 AGWPE: "
                     "Persist.",
                     "%1: [Link 1] KissPersist=300 is out of range (it must be a whole number from -1 to 255); 255 is "
                     "used. The line is kept as written."},
                    {},
                    MessagesFor::Windows},
        // A key the dialog does not show keeps its name alone.
        WarningCase{"CountNotInTheDialog", Station + "DigiHrdTime 3=x\n",
                    {"%1: [Digi] DigiHrdTime 3=x cannot be used (it must be a whole number from 0 to 2147483647); "
                     "the default 0 is used. The line is kept as written."},
                    {},
                    MessagesFor::Windows},
        WarningCase{"InterfaceUnknown", Station + "Interface=KISS\n",
                    {"%1: [Digi] Interface=KISS cannot be used: it must be one of AGW, KISS-TCP, KISS-Serial, in any "
                     "letter case. Until one of them is set, AGW is used."},
                    {},
                    MessagesFor::Windows}),
    [](const auto& info) { return std::string(info.param.name); });

// The value in memory of a numeric key; of a table's, that of its record 3.
std::string numberInUse(const Context& c, const NumericKey& k)
{
    // As a string_view the key is compared by its characters. Comparing C strings with == would
    // compare their addresses.
    const std::string_view name = k.key;
    // The table keys come first and are read at index 3, because the test writes them with " 3"
    // after the key. Both indexes have to change together with that suffix.
    if (name == "DigiHrdTime")
        return std::to_string(c.digiFrom[3].DigiHrdTime);
    if (name == "PortBaud")
        return std::to_string(c.settings.PortBaud[3]);
    // Finds the key's entry, whose field is a variant of setting kinds. The visitor follows the
    // pointer to member in whichever kind is held, so a plain numeric setting needs no branch of
    // its own here.
    for (const SettingKey& setting : SettingKeys)
        if (setting.key == name)
            return std::visit(
                [&](const auto& kind) -> std::string {
                    const auto& value = c.settings.*kind.member;
                    // Chosen at compile time for each kind, since to_string would not compile for
                    // a string member. A type that is neither integral nor a string gives empty
                    // text, which cannot equal an expected number and so fails the comparison.
                    if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>)
                        return std::to_string(value);
                    else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                        return value;
                    else
                        return {};
                },
                setting.field);
    // Reached when a key in NumericKeys has neither a branch above nor an entry in SettingKeys.
    // ADD_FAILURE records the failure without leaving the function, so a value still has to be
    // returned.
    ADD_FAILURE() << "no such key " << name;
    return {};
}

// One context serves all values of a key, as GoogleTest builds the fixture once per test and the
// values are looped over inside it.
class NumericKeyAtStart : public ::testing::TestWithParam<NumericKey>, public ContextFixture {};

// Every numeric key: its range's ends are taken; beyond them the nearer end is
// used, anything else is the default; either is told with the key, the value
// and the range. The save leaves the operator's line as written.
TEST_P(NumericKeyAtStart, TakesItsRangeAndToldOtherwise)
{
    const NumericKey& k = GetParam();
    // A table key needs its record number in the file, as in "DigiHrdTime 3=80"; other keys are
    // written alone.
    const std::string key = k.table ? std::string(k.key) + " 3" : k.key;
    // Station ends inside [Digi], so a key of that section can simply follow. A second [Digi]
    // header would bring its own warning about a repeated section and spoil the expected list.
    // Other sections do need their header.
    const std::string header = k.section == std::string("Digi") ? "" : "[" + std::string(k.section) + "]\n";
    const std::string range = "a whole number from " + std::to_string(k.low) + " to " + std::to_string(k.high);
    // The step beyond the range is calculated from the same numbers below. For a high end of
    // 2147483647 it is 2147483648, more than a signed 32-bit int holds, so the type of the range
    // has to be wider than that.
    const std::string low = std::to_string(k.low), high = std::to_string(k.high);
    struct Value {
        std::string text;
        std::string used;
        std::string told; // after "KEY=TEXT"; empty when nothing is
    };
    // With a range of 0 to 60, as for Dupe, -1 is used as 0 and 61 as 60. The twenty nines exceed
    // even a 64-bit integer, yet they must count as too high and give 60, not as unreadable and
    // give the default. A word and an empty value are no numbers, so there the default applies.
    const Value values[] = {
        {low, low, {}},
        {high, high, {}},
        {std::to_string(k.low - 1), low, " is out of range (it must be " + range + "); " + low + " is used."},
        {std::to_string(k.high + 1), high, " is out of range (it must be " + range + "); " + high + " is used."},
        {"99999999999999999999", high, " is out of range (it must be " + range + "); " + high + " is used."},
        {"eighty", std::to_string(k.fallback),
         " cannot be used (it must be " + range + "); the default " + std::to_string(k.fallback) + " is used."},
        {"", std::to_string(k.fallback),
         " cannot be used (it must be " + range + "); the default " + std::to_string(k.fallback) + " is used."},
    };
    for (const Value& value : values) {
        // All values run in one test, so the trace adds the line being tried to each failure
        // message.
        SCOPED_TRACE(key + "=" + value.text);
        // A new folder for each value, so that no line saved for the previous one is still in the
        // file.
        QTemporaryDir storeDir;
        SettingsStore store(storeDir.path());
        const std::string written = Station + header + key + "=" + value.text + "\n";
        writeFile(store.fileOf("Kestrin"), written);
        // The context still holds the previous value, so the load has to replace it even where the
        // text is unusable: "eighty" follows a value that was brought to the high end, and must
        // give the default instead of leaving that number in place.
        LoadSettings(storedRecords(ctx), store, ctx.tracer);
        EXPECT_EQ(numberInUse(ctx, k), value.used);
        const std::vector<std::string> told = startupWarnings(ctx, store, MessagesFor::Headless);
        // Station alone gives no warning, so a value within the range must leave the list empty
        // and any other value must give exactly one entry.
        if (value.told.empty())
            EXPECT_EQ(told, std::vector<std::string>{});
        else
            EXPECT_EQ(told, std::vector<std::string>{QFile::encodeName(store.fileOf("Kestrin")).toStdString() +
                                                     ": [" + k.section + "] " + key + "=" + value.text + value.told +
                                                     " The line is kept as written."});
        // Saves into the same file, with the corrected number in memory. This is the moment when
        // the operator's text could be overwritten.
        ASSERT_TRUE(SaveSettings(storedRecords(ctx), store, ctx.errorLog));
        QFile saved(store.fileOf("Kestrin"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const std::string text = saved.readAll().toStdString();
        // The line breaks on both sides make this a match of the whole line: "Dupe=6" would
        // otherwise be found in "Dupe=60" too. The text searched for is the one written, so after
        // Dupe=61 the file must still say 61 although 60 is in use.
        EXPECT_NE(text.find("\n" + key + "=" + value.text + "\n"), std::string::npos) << text;
    }
}

// New entries in NumericKeys are tested without a change here, provided numberInUse can find them.
// The key alone becomes the test's name, and GoogleTest demands unique names, so the same key
// cannot be listed twice.
INSTANTIATE_TEST_SUITE_P(EveryKey, NumericKeyAtStart, ::testing::ValuesIn(NumericKeys),
                         [](const auto& info) { return std::string(info.param.key); });

struct Told {
    std::string start; // the text's beginning; "%1" stands for the path of Kestrin.ini
    UserMessages::Icon icon;
    // Empty when the start goes on. All cases for the windows leave it empty, even those with a
    // Critical icon.
    std::optional<ExitStatus> stop = {};
    // False only where the finding is that the folder of the error log cannot be written, so that
    // logging it there would be pointless.
    bool logged = true;
};

// Here expected holds only the beginnings of texts, unlike in WarningCase, so a case can stop
// before a reason that comes from the system or before advice that another case already checks.
struct ChecksCase {
    const char* name;
    MessagesFor reader;
    std::string kestrinIni; // "%F": a folder of that name instead of the file
    // False puts the data folder below a regular file, where no folder can be created. Unlike
    // removed permission bits, this also holds when the tests run as root.
    bool dataWritable;
    std::vector<Told> expected;
};

void PrintTo(const ChecksCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupChecksAll : public ::testing::TestWithParam<ChecksCase> {};

// The findings as each start shows them: headless the first that stops is the
// only one; under the windows they are all told and none stops.
TEST_P(StartupChecksAll, AreToldInOrderAndStopOnlyHeadless)
{
    const ChecksCase& c = GetParam();
    QTemporaryDir root;
    // Written for every case, but it matters only to those whose data folder is to lie beneath it.
    writeFile(QDir(root.path()).filePath("plain"), "x");
    FakeClock clock;
    Context ctx(clock, QDir(root.path()).filePath(c.dataWritable ? "data" : "plain/data"));
    // The result is ignored on purpose: below "plain" the call has to fail, and the check under
    // test is what should report it.
    QDir().mkpath(ctx.dataDir);
    SettingsStore store(QDir(root.path()).filePath("store"));
    // mkpath and not mkdir, because the store folder itself has not been created at this point.
    if (c.kestrinIni == "%F")
        ASSERT_TRUE(QDir().mkpath(store.fileOf("Kestrin")));
    else
        writeFile(store.fileOf("Kestrin"), c.kestrinIni);
    LoadSettings(storedRecords(ctx), store, ctx.tracer);

    const std::vector<StartupFinding> found = startupChecks(ctx, store, c.reader);
    // Fatal, because the loop uses one index for both lists and would read past the end of the
    // shorter one.
    ASSERT_EQ(found.size(), c.expected.size());
    const std::string file = QFile::encodeName(store.fileOf("Kestrin")).toStdString();
    for (size_t i = 0; i < found.size(); ++i) {
        const Told& told = c.expected[i];
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means that the text begins with the expected words. What follows them is not compared.
        EXPECT_EQ(found[i].text.rfind(replaced(told.start, "%1", file), 0), 0u) << found[i].text;
        EXPECT_EQ(found[i].icon, told.icon) << found[i].text;
        // Compares optionals: an empty one equals only another empty one, so a finding that stops
        // the start unexpectedly fails here, as does one with the wrong exit status.
        EXPECT_EQ(found[i].stop, told.stop) << found[i].text;
        EXPECT_EQ(found[i].logged, told.logged) << found[i].text;
    }
}

using Icon = UserMessages::Icon;
// Log=True makes the data folder matter: with the folder unwritable but without this key, a
// headless start has nothing to report. Enabled and the ports are left out, so under the windows
// the two notices about digipeating and ports appear as well.
const std::string Placeholder = "[Digi]\nCallsign=N0CALL\nLog=True\n";

// Where a headless case holds two problems, its single expected finding fixes their order: an
// unknown Interface comes before the placeholder callsign, and that before an unwritable log
// folder or an unfit SubAlias. Under the windows the placeholder itself brings no finding. Columns
// in filter messages count from 1, as "q" in q/1 shows, so column 6 of "t/p &&" is the second &.
// For a route they count from the start of its filter, not of the line, which is why "1>2 t/w &&"
// also gives 6.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartupChecksAll,
    ::testing::Values(
        ChecksCase{"HeadlessUnreadableIniFirst", MessagesFor::Headless, "%F", false,
                   {{"%1 is a folder, not a file.", Icon::Critical, FolderUnusable}}},
        // A wrong Interface must not quietly become AGW.
        ChecksCase{"HeadlessUnknownInterfaceBeforeThePlaceholder", MessagesFor::Headless,
                   Placeholder + "Interface=KISS TCP\n", true,
                   {{"%1: [Digi] Interface=KISS TCP cannot be used: it must be one of AGW, KISS-TCP, KISS-Serial",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessSerialTncWithoutDevice", MessagesFor::Headless,
                   Station + "Interface=KISS-Serial\nSerialDevice= \n", true,
                   {{"Interface=KISS-Serial in [Digi] of %1 names no serial port: set SerialDevice, such as "
                     "SerialDevice=/dev/ttyUSB0, then start Kestrin again.",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"WindowsSerialTncWithoutDevice", MessagesFor::Windows, Station + "Interface=KISS-Serial\n", true,
                   {{"Interface is KISS-Serial but no serial port is named, so no TNC can be reached. To name it: "
                     "Edit \u2192 Setup Digi\u2026 \u2192 AGWPE: Serial Device, such as /dev/ttyUSB0.",
                     Icon::Exclamation}}},
        ChecksCase{"HeadlessPlaceholderBeforeTheLogFolder", MessagesFor::Headless, Placeholder, false,
                   {{"The callsign is still N0CALL.", Icon::Exclamation, CallsignNotSet}}},
        // The error log lies in the folder that cannot be written.
        ChecksCase{"HeadlessLogFolderNotLogged", MessagesFor::Headless, Station + "Log=True\n", false,
                   {{"Cannot write to the folder ", Icon::Critical, FolderUnusable, false}}},
        ChecksCase{"HeadlessLogFolderUnusedWithoutLog", MessagesFor::Headless, Station, false, {}},
        ChecksCase{"HeadlessWarningsGoOn", MessagesFor::Headless, "[Digi]\nCallsign=QQ1AB\nLog=True\n", true,
                   {{"Digipeating is off (", Icon::Exclamation}, {"No port is enabled (", Icon::Exclamation}}},
        ChecksCase{"WindowsLogFolderAfterTheWarnings", MessagesFor::Windows, Placeholder, false,
                   {{"Digipeating is off, so", Icon::Exclamation},
                    {"No port is enabled, so", Icon::Exclamation},
                    {"Cannot write to the folder ", Icon::Critical}}},
        // A call that would go out cut or garbled, and a key whose proof a peer cannot make.
        ChecksCase{"HeadlessSubAliasThatDoesNotFitStops", MessagesFor::Headless,
                   replaced(Station, "SubAlias=QQ1AB", "SubAlias=QQ0DIGI-1"), true,
                   {{"SubAlias in [Digi] of %1 holds QQ0DIGI-1, which does not fit an AX.25 address: the call has 7 "
                     "characters, at most 6 fit. A call is 1 to 6 capital letters",
                     Icon::Critical, CallsignNotSet}}},
        ChecksCase{"HeadlessAliasItemInLowerCase", MessagesFor::Headless, Station + "Alias=RELAY, wide\n", true,
                   {{"Alias in [Digi] of %1 holds wide, which does not fit an AX.25 address: its character 1 is "
                     "neither a capital letter A-Z nor a digit.",
                     Icon::Critical, CallsignNotSet}}},
        ChecksCase{"HeadlessControlByteInACallIsNotToldRaw", MessagesFor::Headless,
                   replaced(Station, "Callsign=QQ1AB", "Callsign=Q\x1B[2J"), true,
                   {{"Callsign in [Digi] of %1 holds Q?[2J, which does not fit an AX.25 address: its character 2",
                     Icon::Critical, CallsignNotSet}}},
        ChecksCase{"HeadlessKeyNotAscii", MessagesFor::Headless,
                   Station + "RemoteCommandKey=\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\n", true,
                   {{"RemoteCommandKey in [Digi] of %1 holds a character outside printable ASCII", Icon::Critical,
                     CallsignNotSet}}},
        // The status page off loopback shows the station's traffic to whoever reaches it: not without a password.
        ChecksCase{"HeadlessPageOffLoopbackWithoutPasswordStops", MessagesFor::Headless,
                   Station + "HttpAddress=0.0.0.0\nHttpPort=8080\n", true,
                   {{"HttpAddress=0.0.0.0 in [Digi] of %1 lets other machines read the status page, and HttpPassword "
                     "is not set. Set HttpPassword= for them to give, or HttpAddress=127.0.0.1 for this machine only, "
                     "then start Kestrin again.",
                     Icon::Critical, CallsignNotSet}}},
        ChecksCase{"HeadlessPageOffLoopbackWithPassword", MessagesFor::Headless,
                   Station + "HttpAddress=0.0.0.0\nHttpPort=8080\nHttpPassword=s3cret\n", true, {}},
        ChecksCase{"HeadlessPageOnLoopbackWithoutPassword", MessagesFor::Headless, Station + "HttpPort=8080\n", true,
                   {}},
        ChecksCase{"HeadlessPageOffIgnoresTheAddress", MessagesFor::Headless, Station + "HttpAddress=0.0.0.0\n", true,
                   {}},
        ChecksCase{"HeadlessPageAddressNotAnAddress", MessagesFor::Headless,
                   Station + "HttpAddress=hilltop\nHttpPort=8080\n", true,
                   {{"HttpAddress=hilltop in [Digi] of %1 is not an IP address.", Icon::Critical, CallsignNotSet}}},
        ChecksCase{"HeadlessPlaceholderBeforeTheCalls", MessagesFor::Headless, Placeholder + "SubAlias=QQ0DIGI-1\n",
                   true, {{"The callsign is still N0CALL.", Icon::Exclamation, CallsignNotSet}}},
        ChecksCase{"WindowsUnfitCallBeforeTheWarnings", MessagesFor::Windows,
                   "[Digi]\nCallsign=QQ1AB\nDigiTxPath=WIDE2-16\n", true,
                   {{"Path (Edit \u2192 Setup Digi\u2026 \u2192 General) holds WIDE2-16, which does not fit an AX.25 "
                     "address: the SSID after the - is not a number from 0 to 15.",
                     Icon::Critical},
                    {"Digipeating is off, so", Icon::Exclamation},
                    {"No port is enabled, so", Icon::Exclamation}}},
        ChecksCase{"WindowsUnreadableIniAmongTheNotices", MessagesFor::Windows, "%F", true,
                   {{"%1 is a folder, not a file.", Icon::Exclamation},
                    {"Digipeating is off, so", Icon::Exclamation},
                    {"No port is enabled, so", Icon::Exclamation}}},
        // A filter that cannot be read is refused, never taken as none.
        ChecksCase{"HeadlessUnreadableFilterStops", MessagesFor::Headless, Station + "Filter=t/p &&\n", true,
                   {{"Filter=t/p && in [Digi] of %1 cannot be read: column 6: expected a term", Icon::Critical,
                     FolderUnusable}}},
        ChecksCase{"HeadlessUnreadableIGateFilterStops", MessagesFor::Headless,
                   Station + "[IGate]\nServers=127.0.0.1:14580\nIsToRfFilter=t/w &&\n", true,
                   {{"IsToRfFilter=t/w && in [IGate] of %1 cannot be read: column 6: expected a term", Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessUnreadableUpFilterStops", MessagesFor::Headless,
                   Station + "[IGate]\nServers=127.0.0.1:14580\nRfToIsFilter=b/QQ* |\n", true,
                   {{"RfToIsFilter=b/QQ* | in [IGate] of %1 cannot be read: ", Icon::Critical, FolderUnusable}}},
        // Routes and the names on each port: both ends of each range are taken, a step beyond is refused.
        ChecksCase{"HeadlessRoutesAndPortNamesAtTheirEnds", MessagesFor::Headless,
                   Station + "Route 0=1>101\nRoute 15=101>1 t/w\nCallsign 1=QQ1AB-1\nSubAlias 101=QQ1AB-9\n", true, {}},
        ChecksCase{"HeadlessRoutePortBelowStops", MessagesFor::Headless, Station + "Route 1=0>2\n", true,
                   {{"Route 1=0>2 in [Digi] of %1 cannot be used: port 0 is not 1 to 101. Correct it, or remove the "
                     "line, then start Kestrin again.",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessRoutePortAboveStops", MessagesFor::Headless, Station + "Route 15=1>102\n", true,
                   {{"Route 15=1>102 in [Digi] of %1 cannot be used: port 102 is not 1 to 101.", Icon::Critical,
                     FolderUnusable}}},
        ChecksCase{"HeadlessRouteNotFromToStops", MessagesFor::Headless, Station + "Route 2=1-2\n", true,
                   {{"Route 2=1-2 in [Digi] of %1 cannot be used: not FROM>TO", Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessRouteFilterUnreadableStops", MessagesFor::Headless, Station + "Route 1=1>2 t/w &&\n", true,
                   {{"Route 1=1>2 t/w && in [Digi] of %1 cannot be used: its filter, column 6: expected a term",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessRouteOfTheSamePortsTwiceStops", MessagesFor::Headless,
                   Station + "Route 0=1>2\nRoute 3=1>2 t/w\n", true,
                   {{"Route 3=1>2 t/w in [Digi] of %1 cannot be used: Route 0 has the same ports already",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"WindowsRouteRefusalNamesTheTab", MessagesFor::Windows, Station + "Route 1=1>\n", true,
                   {{"Route 1=1> in [Digi] of %1 cannot be used: not FROM>TO with a filter after a blank if any, as in "
                     "1>2 t/w. To correct it: Edit \u2192 Setup Digi\u2026 \u2192 Rules: Routes.",
                     Icon::Exclamation}}},
        ChecksCase{"HeadlessPortCallsignThatDoesNotFitStops", MessagesFor::Headless, Station + "Callsign 1=qq1ab-1\n",
                   true,
                   {{"Callsign 1 in [Digi] of %1 holds qq1ab-1, which does not fit an AX.25 address: its character 1",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"HeadlessPortSubAliasThatDoesNotFitStops", MessagesFor::Headless,
                   Station + "SubAlias 101=QQ1AB-16\n", true,
                   {{"SubAlias 101 in [Digi] of %1 holds QQ1AB-16, which does not fit an AX.25 address: the SSID",
                     Icon::Critical, FolderUnusable}}},
        ChecksCase{"WindowsUnreadableFilterIsTold", MessagesFor::Windows, "[Digi]\nCallsign=QQ1AB\nFilter=q/1\n", true,
                   {{"Digipeating is off, so", Icon::Exclamation},
                    {"No port is enabled, so", Icon::Exclamation},
                    {"The filter cannot be read (column 1: \"q\" is not a term", Icon::Critical}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first finding is logged: it leaves the flag at its default, while the second sets it to
// false. Both must be shown, since the flag concerns the log and not the box.
TEST(StartupChecks, TellingShowsEachAndLogsOnlyWhatIsToBeLogged)
{
    ContextFixture fixture;
    RecordingMessages messages;
    tellAtStart(fixture.ctx, messages, {"first", Icon::Exclamation});
    tellAtStart(fixture.ctx, messages, {"second", Icon::Critical, FolderUnusable, false});

    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].title, "Kestrin");
    EXPECT_EQ(messages.shown[0].text, "first");
    EXPECT_EQ(messages.shown[1].text, "second");
    EXPECT_EQ(messages.shown[1].icon, Icon::Critical);
    // The search text starts at the blank before the program's name and runs to the CR LF, so
    // nothing may follow the message on its log line.
    EXPECT_NE(fixture.errorLogText().find(" Kestrin: first\r\n"), std::string::npos);
    EXPECT_EQ(fixture.errorLogText().find("second"), std::string::npos);
}

// Under the windows: one box, not one after another, under the gravest icon.
TEST(StartupChecks, TellingAllGathersThemInOneMessage)
{
    ContextFixture fixture;
    RecordingMessages messages;
    // With no findings there must be no box at all, not an empty one.
    tellAllAtStart(fixture.ctx, messages, {});
    EXPECT_TRUE(messages.shown.empty());

    // The Critical finding stands in the middle, so neither the first nor the last icon would pass
    // as the gravest. It is also the one that is not logged, which shows that skipping it does not
    // end the logging of those after it.
    tellAllAtStart(fixture.ctx, messages,
                   {{"first", Icon::Exclamation}, {"second", Icon::Critical, std::nullopt, false}, {"third", Icon::Information}});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Kestrin");
    // The unlogged finding is still part of the box, and a blank line separates each text from the
    // next.
    EXPECT_EQ(messages.shown[0].text, "first\n\nsecond\n\nthird");
    EXPECT_EQ(messages.shown[0].icon, Icon::Critical);
    // "third" comes after the finding that is kept out of the log, so it is present only if each
    // finding is judged by its own flag.
    EXPECT_NE(fixture.errorLogText().find(" Kestrin: third\r\n"), std::string::npos);
    EXPECT_EQ(fixture.errorLogText().find("second"), std::string::npos);
}

TEST(StartupChecks, PlaceholderCallsignsInAnyCase)
{
    // Both spellings count, with the letter O and with a zero, whatever the letter case and with
    // blanks around them.
    for (const char* call : {"NOCALL", "N0CALL", "n0call", "NoCall", " N0CALL "})
        EXPECT_TRUE(isPlaceholderCallsign(call)) << call;
    // The whole call has to match: an SSID, one letter more or one less makes it a different call.
    // An empty callsign is not a placeholder either.
    for (const char* call : {"QQ1AB", "N0CALL-1", "NOCALLS", "N0CAL", ""})
        EXPECT_FALSE(isPlaceholderCallsign(call)) << call;

    QTemporaryDir storeDir;
    const SettingsStore store(storeDir.path());
    // The message repeats the callsign as it was written, here in small letters, so that the
    // operator can find it in the file.
    EXPECT_EQ(callsignNotSetMessage("n0call", store),
              "The callsign is still n0call. Set it in " + QFile::encodeName(store.fileOf("Kestrin")).toStdString() +
                  ": in section [Digi], the line Callsign=YOURCALL. Then start Kestrin again.");
}

TEST(StartupChecks, FoldersAreCreatedOrRefusedWithTheReason)
{
    QTemporaryDir root;
    // A regular file serves twice below: as a path that exists but is no folder, and as a parent
    // under which no folder can be created.
    const QString file = QDir(root.path()).filePath("plain");
    writeFile(file, "x");
    const std::string local = QFile::encodeName(file).toStdString();

    // Two missing levels, so the parent "a" has to be created along with "b".
    const PreparedFolder created = prepareFolder(QDir(root.path()).filePath("a/b"), "--store");
    // An empty problem stands for success; only then do the checks on the path have a folder to
    // look at.
    EXPECT_EQ(created.problem, "");
    EXPECT_TRUE(QFileInfo(created.path).isDir());
    EXPECT_TRUE(QDir::isAbsolutePath(created.path));

    // The option is passed in by the caller and ends up in the advice, so the same function can
    // serve both --store and --data-dir.
    EXPECT_EQ(prepareFolder(file, "--data-dir").problem,
              local + " is a file, not a folder. Name a folder with --data-dir.");
    // The message names the full path that was asked for, including the part that could not be
    // created, and not just the parent that is in the way.
    EXPECT_EQ(prepareFolder(file + "/sub", "--store").problem,
              "Cannot create the folder " + local + "/sub. Check its path and permissions, or name another with "
                                                    "--store.");

    EXPECT_EQ(unwritableFolder(root.path(), "--data-dir"), "");
    // Hidden entries are listed too, so a probe file with a leading dot would be noticed. "a" is
    // left from the folder created above, and "plain" from the start of the test.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"a", "plain"}))
        << "the probe leaves nothing behind";
    // Refused even to root: the permission bits alone would let root pass.
    const std::string refused = unwritableFolder(QStringLiteral("/proc"), "--data-dir");
    // Between this beginning and the advice stands a reason that depends on the system, so the two
    // parts are checked separately and not as one text.
    EXPECT_EQ(refused.rfind("Cannot write to the folder /proc: ", 0), 0u) << refused;
    EXPECT_NE(refused.find("or name another with --data-dir."), std::string::npos) << refused;
}

} // namespace

// The key lets anyone who reads it stop the station, the page's password lets them read it: at start
// the file holding either becomes readable by its owner only.
constexpr const char* Key = "RemoteCommandKey=s3cret\n";
// Both modes name only the bits beyond owner read and write, which the test adds itself. {}
// therefore means a file that its owner alone can use.
struct KeyFileCase {
    const char* name;
    // A complete line with its line end, appended to Station as it stands. An empty string gives a
    // file without a secret.
    const char* secret; // its line, or none
    QFileDevice::Permissions mode;
    // Differs from mode where the load is expected to take rights away, and equals it where the
    // file is to be left alone.
    QFileDevice::Permissions after;
};

class KeyFileMode : public ::testing::TestWithParam<KeyFileCase>, public ContextFixture {
protected:
    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
};

TEST_P(KeyFileMode, IsOwnerOnlyFromTheStart)
{
    constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const KeyFileCase& c = GetParam();
    writeFile(store.fileOf("Kestrin"), Station + c.secret);
    // Set explicitly after writing, because the mode of a newly created file depends on the umask
    // of whoever runs the tests.
    ASSERT_TRUE(QFile::setPermissions(store.fileOf("Kestrin"), OwnerOnly | c.mode));
    LoadSettings(storedRecords(ctx), store, ctx.tracer);
    constexpr auto OwnerGroupOther = QFileDevice::Permissions(0x7077);
    // Read straight after the load and before the warnings are gathered, so it is the load itself
    // that must have narrowed the mode. The mask leaves out Qt's separate bits for the current
    // user, which would otherwise spoil the comparison.
    EXPECT_EQ(QFile::permissions(store.fileOf("Kestrin")) & OwnerGroupOther, OwnerOnly | c.after);
    const std::vector<std::string> lines = startupWarnings(ctx, store, MessagesFor::Headless);
    // The load has already dealt with the mode, so the operator must not be told to change it by
    // hand.
    EXPECT_TRUE(std::ranges::none_of(lines, [](const std::string& l) { return l.find("chmod 600") != l.npos; }));
    // Whatever else is reported, no message may contain the value of the secret.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// The cases with a secret must all end without group or other rights, whether the secret is the
// command key or the page's password. NoKey is the counterpart: others could read the file before
// and still can afterwards, so the narrowing has to depend on the content and must not be applied
// to every settings file.
INSTANTIATE_TEST_SUITE_P(Table, KeyFileMode,
                         ::testing::Values(KeyFileCase{"OwnerOnly", Key, {}, {}},
                                           KeyFileCase{"GroupReads", Key, QFileDevice::ReadGroup, {}},
                                           KeyFileCase{"OthersRead", Key, QFileDevice::ReadOther, {}},
                                           KeyFileCase{"OthersReadPagePassword", "HttpPassword=s3cret\n",
                                                       QFileDevice::ReadOther, {}},
                                           KeyFileCase{"NoKey", "", QFileDevice::ReadOther, QFileDevice::ReadOther}),
                         [](const auto& info) { return std::string(info.param.name); });
