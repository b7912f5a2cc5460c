// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsStore.h"

#include "base/Text.h"
#include "config/IniFile.h"
#include "base/StrParse.h"
#include "support/RecordsFixture.h"
#include "support/Replaced.h"
#include "support/StoredRecords.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <optional>


using namespace kestrin;
using namespace kestrin::test;
using namespace std::string_literals;

namespace {

// Runs the settings store against real files in temporary folders. A typical test writes
// Kestrin.ini, loads it into station records, changes fields, saves, and then reads the file text
// or loads it into a second set of records through a fresh store. Load and save belong together on
// one store object: it carries what was read, which decides the keys that a later save writes,
// leaves alone or refuses to overwrite. Bad values show in two places, the error log and the
// store's notices. Further tables cover the link sections, the position taken from UI-View32, the
// file mode and hand edits made between load and save.
void writeFile(const QString& path, const std::string& bytes)
{
    // Opening a file for writing does not create its folder, and some cases name files in folders
    // that do not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on, already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The length is passed so that NUL bytes inside the text reach the file.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string readFile(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as an empty string, the same as an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

size_t count(const std::string& text, const std::string& piece)
{
    size_t found = 0;
    // Counts pieces that do not overlap, going on behind each one found. The piece must not be
    // empty, or the search would stay at one place for good.
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++found;
    return found;
}

// Every value that the store keeps, so two loads can be compared.
void expectSameStored(const StationRecords& a, const StationRecords& b)
{
    const DigiSettings& x = a.settings;
    const DigiSettings& y = b.settings;
    // Ties references to the fields, without copies, so that two records compare in one step.
    // OwnPosition is not among them; tests that care about it check it on its own. A new stored
    // field has to be added here, or a difference in it goes unseen.
    auto scalars = [](const DigiSettings& s) {
        return std::tie(s.Enabled, s.IgnoreIgate, s.Dupe, s.Alias, s.SubAlias, s.EnableWide, s.EnableTrace,
                        s.Callsign, s.Port, s.IPAddress, s.IPPort, s.AlwaysDigiMobiles, s.SupressLong, s.Log,
                        s.Buffer, s.DigiTxInterval, s.DigiTxPath, s.DigiTxPort, s.Latitude, s.Longitude,
                        s.RemoteCommandFrom);
    };
    EXPECT_TRUE(scalars(x) == scalars(y));
    EXPECT_EQ(a.rules, b.rules);
    for (int n = 0; n < TableSize; ++n) {
        // DigiingFrom is left out on purpose of this list: it lives in memory only and comes back
        // empty from a load.
        auto digi = [n](const StationRecords& c) {
            const DigiFromEntry& e = c.digiFrom[n];
            return std::tie(e.DigiFrom, e.bDigiFrom, e.DigiHrdTime, e.DigiFromLat, e.DigiFromLon, e.DigiFromLast);
        };
        auto region = [n](const StationRecords& c) {
            const RegionRecord& r = c.regions[n];
            return std::tie(r.RegionStartX, r.RegionStartY, r.RegionEndX, r.RegionEndY, r.RegiondEnabled);
        };
        EXPECT_TRUE(digi(a) == digi(b)) << "DigiFrom entry " << n;
        EXPECT_TRUE(region(a) == region(b)) << "Region " << n;
        // The file holds ports 0 to 32, while the records have at least one more, so later ports
        // may differ after a reload.
        if (n <= 32) {
            EXPECT_EQ(a.portEnabled[n], b.portEnabled[n]) << "PortEnabled " << n;
        }
    }
}

// Gives a test one store and one set of records over a private folder. SavedMode and HandEdit
// build on it and add a parameter.
class Store : public ::testing::Test, public RecordsFixture {
protected:
    QString storeFile(const QString& name) const { return QDir(storeDir.path()).filePath(name); }
    QString kestrinIni() const { return storeFile("Kestrin.ini"); }

    // The program loads and saves through one store object.
    void load() { LoadSettings(storedRecords(ctx), store, ctx.tracer); }
    // Answers whether the file was written; the reason for a failure goes to the error log of the
    // same records.
    bool save() { return SaveSettings(storedRecords(ctx), store, ctx.errorLog); }

    // A second run over the same store folder.
    void reload(StationRecords& other)
    {
        // A new store knows nothing of the earlier load or save, so the other records receive only
        // what reached the file.
        SettingsStore fresh(storeDir.path());
        LoadSettings(storedRecords(other), fresh, other.tracer);
    }

    // Must stay above the store: members are built in the order of declaration, and the store
    // takes its path from this folder. The folder is removed with the fixture.
    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
};

TEST_F(Store, FirstStartTakesEveryDefault)
{
    // No file exists yet, so the values below come from the defaults alone.
    load();
    const DigiSettings& s = ctx.settings;
    EXPECT_FALSE(s.Enabled);
    EXPECT_FALSE(s.IgnoreIgate);
    EXPECT_EQ(s.Dupe, 9);
    EXPECT_EQ(s.Alias, "");
    EXPECT_EQ(s.SubAlias, "");
    EXPECT_FALSE(s.EnableWide);
    EXPECT_FALSE(s.EnableTrace);
    EXPECT_EQ(s.Callsign, "NOCALL");
    EXPECT_EQ(s.Port, 0);
    EXPECT_EQ(s.IPAddress, "127.0.0.1");
    EXPECT_EQ(s.IPPort, "8000");
    EXPECT_TRUE(s.AlwaysDigiMobiles);
    EXPECT_FALSE(s.SupressLong);
    EXPECT_FALSE(s.Log);
    EXPECT_EQ(s.Buffer, 500);
    EXPECT_EQ(s.DigiTxInterval, 10);
    EXPECT_EQ(s.DigiTxPath, "");
    EXPECT_EQ(s.DigiTxPort, 0);
    EXPECT_EQ(s.Latitude, "");
    EXPECT_EQ(s.Longitude, "");
    EXPECT_TRUE(s.RemoteCommandFrom.empty());
    EXPECT_EQ(ctx.rules[0], "+*");
    // Starts at rule 1 because rule 0 is filled with the accept-all rule when the file has none.
    EXPECT_TRUE(std::all_of(ctx.rules.begin() + 1, ctx.rules.end(), [](const auto& r) { return r.empty(); }));
    EXPECT_TRUE(std::none_of(ctx.portEnabled.begin(), ctx.portEnabled.end(), [](bool on) { return on; }));
    EXPECT_TRUE(ctx.digiFrom[0].DigiFrom.empty());
    EXPECT_TRUE(ctx.regions[0].RegionStartX.empty());
    // A missing file is a normal first start, so it leaves no trace in the error log or the error
    // records.
    EXPECT_EQ(errorLogText(), "");
    EXPECT_TRUE(ctx.errors.records().empty());
    EXPECT_TRUE(QDir(storeDir.path()).isEmpty()) << "loading writes nothing";
}

TEST_F(Store, EmptyRuleZeroBecomesAcceptAllAndLaterRulesStay)
{
    // Rule 0 is present but empty, and rule 3 stands behind the gap of rules 1 and 2.
    writeFile(kestrinIni(), "[Rules]\nRule 0=\nRule 3=-N0CALL*\n");
    load();
    EXPECT_EQ(ctx.rules[0], "+*");
    EXPECT_EQ(ctx.rules[1], "");
    // The rule behind the gap stays in its own record; loading does not close the table up.
    EXPECT_EQ(ctx.rules[3], "-N0CALL*");
}

// Counts the indexed keys of each table prefix in a saved text, "Rule 7=" under "Rule".
std::map<std::string, int> indexedKeys(const std::string& text)
{
    std::map<std::string, int> found;
    for (const std::string& line : StrParse(text, '\n')) {
        // Takes the first blank and the first equals sign of the line. A blank inside a value lies
        // behind the equals sign, so such a line is not mistaken for an indexed key.
        const auto blank = line.find(' ');
        const auto equals = line.find('=');
        // Counts a line only if digits stand between the blank and the equals sign: "Rule 7=+*"
        // adds one under Rule, while "no equals sign" and "Alias=A B" add nothing.
        if (blank != std::string::npos && equals != std::string::npos && blank < equals &&
            std::all_of(line.begin() + blank + 1, line.begin() + equals, [](char c) { return isDigit(c); }))
            ++found[line.substr(0, blank)];
    }
    return found;
}

// What an older save wrote: every entry of every table, in use or not.
std::string everySlot()
{
    // Callsign is the one key with a real value; the table entries hold the values of unused
    // records, so a load of this text puts no digi, port or region record in use.
    std::string digi = "[Digi]\nCallsign=QQ1AB\n", rules = "[Rules]\n", regions = "[Regions]\n";
    // Appends the keys numbered 0 to size - 1 to one section's text. The section is passed by
    // reference, so calls for different prefixes add up.
    auto fill = [](std::string& section, const char* prefix, int size, const char* value) {
        for (int n = 0; n < size; ++n)
            section += std::string(prefix) + " " + std::to_string(n) + "=" + value + "\n";
    };
    for (const char* prefix : {"DigiFrom", "DigiFromLat", "DigiFromLon", "DigiFromLast"})
        fill(digi, prefix, TableSize, "");
    fill(digi, "bDigiFrom", TableSize, "False");
    fill(digi, "DigiHrdTime", TableSize, "0");
    // The port table has 33 entries, 0 to 32, and not TableSize like the others.
    fill(digi, "PortEnabled", 33, "False");
    fill(rules, "Rule", TableSize, "");
    for (const char* prefix : {"RegionStartX", "RegionStartY", "RegionEndX", "RegionEndY"})
        fill(regions, prefix, TableSize, "");
    fill(regions, "RegiondEnabled", TableSize, "False");
    return digi + rules + regions;
}

// One start file, one change in memory, and the indexed keys that the save must leave behind.
struct CompactCase {
    const char* name;
    std::string start; // Kestrin.ini before the start; empty: none
    // Runs between the load and the save, on the records that the load filled.
    std::function<void(StationRecords&)> change;
    std::map<std::string, int> written; // indexed keys per prefix after the save; the others: none
};

void PrintTo(const CompactCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives the expected counts for a table saved up to its last record in use: every column of the
// table has the same number of keys.
std::map<std::string, int> eachColumn(int digiFrom, int regions)
{
    // A count of 0 adds no entry at all. The maps are compared as a whole, and a prefix with 0
    // would differ from a prefix that is absent.
    std::map<std::string, int> keys;
    for (const char* prefix : {"DigiFrom", "bDigiFrom", "DigiHrdTime", "DigiFromLat", "DigiFromLon", "DigiFromLast"})
        if (digiFrom)
            keys[prefix] = digiFrom;
    for (const char* prefix : {"RegionStartX", "RegionStartY", "RegionEndX", "RegionEndY", "RegiondEnabled"})
        if (regions)
            keys[prefix] = regions;
    return keys;
}

std::map<std::string, int> plus(std::map<std::string, int> keys, const std::map<std::string, int>& more)
{
    // insert leaves an entry alone when its prefix is already there, so the two maps must not
    // share a prefix if the second count is to be seen.
    keys.insert(more.begin(), more.end());
    return keys;
}

// Holds only the folder, not a store, because the test needs one store for the first run and
// another for the second.
class CompactSave : public ::testing::TestWithParam<CompactCase>, public RecordsFixture {
protected:
    QTemporaryDir storeDir;
};

// A save writes each table up to its last record in use, and every key already in the file.
TEST_P(CompactSave, WritesWhatIsInUseAndReadsBackTheSame)
{
    const CompactCase& c = GetParam();
    const QString file = QDir(storeDir.path()).filePath("Kestrin.ini");
    // With no start text the file is not created, which is a first start and not the load of an
    // empty file.
    if (!c.start.empty())
        writeFile(file, c.start);
    {
        // The store lives only in this block, so the later checks depend on the file and not on
        // anything it remembers.
        SettingsStore store(storeDir.path());
        LoadSettings(storedRecords(ctx), store, ctx.tracer);
        c.change(ctx);
        ASSERT_TRUE(SaveSettings(storedRecords(ctx), store, ctx.errorLog));
    }
    const std::string text = readFile(file);
    // The whole map is compared, so an indexed key that should not have been written fails here
    // too.
    EXPECT_EQ(indexedKeys(text), c.written);
    for (const std::string& line : StrParse(c.start, '\n')) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            // The line break in front ties the match to the start of a line: "DigiFrom 0=" would
            // otherwise be found inside "bDigiFrom 0=" as well. A count of one shows that the key
            // was updated in place and not added again.
            EXPECT_EQ(count(text, "\n" + line.substr(0, equals + 1)), 1u) << line << " is still in the file";
        }
    }
    // New keys join the section that is there; a second header would split the settings over two
    // places.
    EXPECT_EQ(count(text, "[Digi]\n"), 1u);
    EXPECT_EQ(count(text, "[regions]"), 0u);

    StationRecords next(clock, dataDir.path());
    SettingsStore again(storeDir.path());
    LoadSettings(storedRecords(next), again, next.tracer);
    expectSameStored(ctx, next);
    // Saves what was just loaded, unchanged. Equal text afterwards shows that repeated starts and
    // stops do not make the file grow.
    ASSERT_TRUE(SaveSettings(storedRecords(next), again, next.errorLog));
    EXPECT_EQ(readFile(file), text) << "a second save writes the same";
    EXPECT_EQ(errorLogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    StartFiles, CompactSave,
    ::testing::Values(
        // Rule 0 is the accept-all rule the load puts in.
        CompactCase{"Empty", "", [](StationRecords&) {}, {{"Rule", 1}}},
        CompactCase{"EmptyThenTablesFilled", "",
                    [](StationRecords& c) {
                        c.rules[2] = "-QQ9*"; // after an empty rule: kept, and the empty one before it
                        // Record 1 is the last in use, so each DigiFrom column gets keys for
                        // records 0 and 1, the 2 given to eachColumn.
                        c.digiFrom[1].DigiFrom = "QQ1AB-1";
                        c.digiFrom[1].bDigiFrom = true;
                        // Port 3 is the last stored port in use, so ports 0 to 3 are written: four
                        // keys, three of them False.
                        c.portEnabled[3] = true;
                        c.portEnabled[33] = true; // beyond the stored ports: lost at exit
                        // The flag alone puts region 0 in use; its empty corners are written
                        // beside it, one key in each of the five columns.
                        c.regions[0].RegiondEnabled = true;
                    },
                    plus({{"Rule", 3}, {"PortEnabled", 4}}, eachColumn(2, 1))},
        CompactCase{"AFewKeys", "[Digi]\nCallsign=QQ1AB\nPortEnabled 7=False\nDigiFromLat 50=\n[Rules]\nRule 1=-QQ9*\n",
                    [](StationRecords&) {}, {{"Rule", 2}, {"PortEnabled", 1}, {"DigiFromLat", 1}}},
        // The table is emptied: the keys in the file are written empty, not left with their old values.
        CompactCase{"AFewKeysEmptied",
                    "[Digi]\nDigiFrom 0=QQ1AB-1\nbDigiFrom 0=True\nDigiHrdTime 0=12\nPortEnabled 0=True\n",
                    [](StationRecords& c) {
                        // Resets the entry to its defaults, so the record is no longer in use and
                        // only its presence in the file gets it written.
                        c.digiFrom[0] = {};
                        // Nothing in the port table is in use after this, yet PortEnabled 0 is in
                        // the file and must change to False there, or the next start would switch
                        // the port on again.
                        c.portEnabled[0] = false;
                    },
                    {{"Rule", 1}, {"DigiFrom", 1}, {"bDigiFrom", 1}, {"DigiHrdTime", 1}, {"PortEnabled", 1}}},
        // A record in use late in the table: its column's keys before it are written too.
        CompactCase{"AFewKeysLateRecord", "[Digi]\nCallsign=QQ1AB\n",
                    [](StationRecords& c) { c.digiFrom[4].DigiFromLast = "2026-12-21 12:00:00"; },
                    plus({{"Rule", 1}}, eachColumn(5, 0))},
        CompactCase{"FullFile", everySlot(), [](StationRecords& c) { c.digiFrom[0].DigiFrom = "QQ1AB-1"; },
                    plus({{"Rule", 101}, {"PortEnabled", 33}}, eachColumn(101, 101))}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the stored fields to recognisable values, so that a field dropped or swapped by save or
// load shows in the comparison. Table texts carry their index, which also shows a record that
// lands in the wrong row.
void fillEverything(StationRecords& c)
{
    DigiSettings& s = c.settings;
    s.Enabled = true;
    s.IgnoreIgate = true;
    s.Dupe = 20;
    s.Alias = "RELAY";
    s.SubAlias = "KSUB";
    s.EnableWide = true;
    s.EnableTrace = true;
    s.Callsign = "N0CALL-2";
    // A negative number, so that the sign has to survive the trip through text.
    s.Port = -3;
    s.IPAddress = "10.0.0.5";
    s.IPPort = "8001";
    s.AlwaysDigiMobiles = false;
    s.SupressLong = true;
    s.Log = true;
    // The largest 16-bit signed value, the top of the range for this key.
    s.Buffer = 32767;
    s.DigiTxInterval = 30;
    s.DigiTxPath = " WIDE2-2 "; // values are kept unchanged, blanks included
    s.DigiTxPort = 1;
    s.RemoteCommandFrom = {"N0CALL-1", "G4ABC"};
    s.Latitude = "51.30.00N";
    s.Longitude = "000.10.00W";
    // Marks the position as the station's own; after a reload the flag is set again when both
    // coordinates are in the file.
    s.OwnPosition = true;
    for (int n = 0; n < TableSize; ++n) {
        const std::string i = std::to_string(n);
        c.rules[n] = "+Q" + i + "*";
        // The flag alternates by row, and the time grows up to 100 * 21474836 = 2147483600 in the
        // last row, just inside the 32-bit limit of 2147483647. The last text goes to DigiingFrom,
        // which is not stored.
        c.digiFrom[n] = {"QQ" + i, n % 2 == 1, n * 21474836, "51" + i + ".00N", "000" + i + ".00W",
                         "2026-12-21 12:00:" + i, "memory only"};
        c.regions[n] = {"5" + i, "-0" + i, "4" + i, "1" + i, n % 3 == 0};
        // Stops at port 32, the last one that the file keeps; a value beyond it could not come
        // back.
        if (n <= 32)
            c.portEnabled[n] = n % 2 == 0;
    }
    c.digiFrom[7].DigiFromLat = "\xB0\xFF=;[x]"; // 8-bit text and INI syntax inside a value
}

TEST_F(Store, RoundTripKeepsEveryStoredValue)
{
    load();
    fillEverything(ctx);
    ASSERT_TRUE(save());
    // Kept for the byte comparison with the second save further down.
    const std::string first = readFile(kestrinIni());

    StationRecords next(clock, dataDir.path());
    reload(next);
    expectSameStored(ctx, next);
    // Was set to "memory only" before the save, so an empty text here shows that it was not
    // written.
    EXPECT_EQ(next.digiFrom[0].DigiingFrom, "");

    SettingsStore again(storeDir.path());
    ASSERT_TRUE(SaveSettings(storedRecords(next), again, next.errorLog));
    // A store that did not load anything writes the reloaded records and must arrive at the same
    // bytes, so order and spelling do not depend on the first run.
    EXPECT_EQ(readFile(kestrinIni()), first);
    EXPECT_EQ(errorLogText(), "");
}

// A value of the key's kind other than its default, told apart from the other keys' values.
struct NonDefault {
    // Goes into the text and callsign values, so that two keys sharing one field by mistake read
    // back the wrong text.
    const char* key;
    bool operator()(const SettingFlag& flag) const { return !flag.fallback; }
    // Adds a byte above ASCII and an inner blank, which a conversion of the text or a trim of its
    // words would damage.
    std::string operator()(const SettingText&) const { return key + "\xB0 x"s; }
    int16_t operator()(const SettingNumber& number) const
    {
        // Takes the upper end of the range unless that is the default, and then the lower end.
        // Either way the value is inside the range and is not brought to another one on load.
        return static_cast<int16_t>(number.range.high != number.range.fallback ? number.range.high : number.range.low);
    }
    // This kind keeps its number as text in the settings, so the result is a string and not an
    // integer.
    std::string operator()(const NumberText& number) const { return std::to_string(number.range.high); }
    // The value comes from the list of allowed words, as any other word would be refused on load.
    std::string operator()(const Choice& choice) const { return choice.values.back(); }
    // Two entries, so that the joining on save and the splitting on load are both used.
    std::vector<std::string> operator()(const CallsignList&) const { return {"N0CALL-1", key}; }
};

// Every key of the settings table, each set to a value of its own: saved, and read back into its own field.
TEST_F(Store, EveryTableKeyRoundTrips)
{
    load();
    ctx.settings.OwnPosition = true; // as typed in the Setup dialog
    // visit calls the lambda with the actual kind of the key, which selects the matching
    // operator() above, and the member pointer in the table says which field receives the value. A
    // key added to the table is covered without a change here.
    for (const SettingKey& setting : SettingKeys)
        std::visit([&](const auto& kind) { ctx.settings.*kind.member = NonDefault{setting.key}(kind); }, setting.field);
    ASSERT_TRUE(save());

    const std::string text = readFile(kestrinIni());
    StationRecords next(clock, dataDir.path());
    reload(next);
    for (const SettingKey& setting : SettingKeys) {
        // The line break in front keeps a key from being found as the tail of a longer one, as
        // Alias in SubAlias.
        EXPECT_NE(text.find("\n"s + setting.key + "="), std::string::npos) << setting.key;
        std::visit(
            [&](const auto& kind) {
                // The wanted value is worked out again from the table entry, and not taken from
                // the first records.
                EXPECT_EQ(next.settings.*kind.member, NonDefault{setting.key}(kind)) << setting.key;
            },
            setting.field);
    }
    EXPECT_TRUE(next.settings.OwnPosition);
    EXPECT_EQ(errorLogText(), "");
}

// Keys that a save leaves out as long as the file does not have them and nothing has set them,
// unlike the older keys, which are written with their defaults.
const char* const OptionKeys[] = {"OwnCallInWide", "MaxHops", "MaxPerSourcePerMinute", "BeaconInterval",
                                  "BeaconSymbol", "BeaconComment", "BeaconPath", "DirectOnly", "ViscousDelay",
                                  "Preempt", "RegionalDigi", "TelemetryInterval", "PortBaud"};

TEST_F(Store, OptionKeysStayAbsentUntilSet)
{
    load();
    const DigiSettings& s = ctx.settings;
    EXPECT_FALSE(s.OwnCallInWide);
    EXPECT_EQ(s.MaxHops, 0);
    EXPECT_EQ(s.MaxPerSourcePerMinute, 0);
    EXPECT_EQ(s.BeaconInterval, 0);
    EXPECT_EQ(s.BeaconSymbol, "/#");
    // Saving the defaults must not add the optional keys, although the file itself is created
    // here.
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    for (const char* key : OptionKeys)
        EXPECT_EQ(text.find(std::string(key) + "="), std::string::npos) << key;

    // A value other than the default is what brings a key into the file, so these two appear and
    // the rest stay out.
    ctx.settings.MaxHops = 3;
    ctx.settings.BeaconComment = "Hilltop";
    ASSERT_TRUE(save());
    StationRecords next(clock, dataDir.path());
    reload(next);
    EXPECT_EQ(next.settings.MaxHops, 3);
    EXPECT_EQ(next.settings.BeaconComment, "Hilltop");
    // The second save still leaves out a key that was not touched.
    EXPECT_EQ(readFile(kestrinIni()).find("OwnCallInWide="), std::string::npos);
}

// A port's bit rate: a hand edit is read, a bad one takes 1200 and is told, a set one is written.
TEST_F(Store, PortBaudIsReadPerPortAndWrittenOnceSet)
{
    // One usable rate, one that is no number and one below the range.
    writeFile(kestrinIni(), "[Digi]\nPortBaud 1=9600\nPortBaud 2=fast\nPortBaud 3=20\n");
    load();
    EXPECT_EQ(ctx.settings.PortBaud[0], 1200);
    EXPECT_EQ(ctx.settings.PortBaud[1], 9600);
    EXPECT_EQ(ctx.settings.PortBaud[2], 1200);
    // 20 is a number, so it moves to the nearer end, 50, while the word on port 2 falls back to
    // the default of 1200.
    EXPECT_EQ(ctx.settings.PortBaud[3], 50);
    EXPECT_NE(errorLogText().find("PortBaud 2=fast"), std::string::npos) << errorLogText();
    // Both bad lines are told, but only the unreadable word counts as a failure and is in the
    // error log.
    ASSERT_EQ(store.notices().size(), 2u);
    EXPECT_EQ(store.notices()[1].key, "PortBaud 3");

    // Port 4 has no line in the file and gets one now; port 1 has one, which is replaced.
    ctx.settings.PortBaud[4] = 300;
    ctx.settings.PortBaud[1] = 2400;
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    EXPECT_NE(text.find("PortBaud 1=2400\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PortBaud 2=fast\n"), std::string::npos) << text; // not changed here, so left as written
    // The station runs with 50, yet the file still says 20: a corrected value is not written back
    // unless the program changes it.
    EXPECT_NE(text.find("PortBaud 3=20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PortBaud 4=300\n"), std::string::npos) << text;
    // Ports 0 and 5 are at the default and were not in the file, so no line is added for them.
    EXPECT_EQ(text.find("PortBaud 0="), std::string::npos) << text;
    EXPECT_EQ(text.find("PortBaud 5="), std::string::npos) << text;
}

// Beacon lines are the file's own: read as written, saved as they were, none added.
TEST_F(Store, BeaconLinesAreReadAsWrittenAndKept)
{
    // The value is full of equals signs and blanks. Only the first equals sign of the line ends
    // the key, and the two blanks before T088 must survive.
    const std::string object = "every=30 path=WIDE2-1 object=QQ1AB-R lat=51.30.00N lon=000.10.00W symbol=/r "
                               "comment=145.500MHz  T088";
    writeFile(kestrinIni(), "[Digi]\nBeacon 1=" + object + "\nBeacon 3=every=60 status=Hilltop digi\n");
    load();
    EXPECT_EQ(ctx.settings.Beacons[1], object);
    // A number left out stays empty in its own place; beacon 3 does not move up.
    EXPECT_EQ(ctx.settings.Beacons[2], "");
    EXPECT_EQ(ctx.settings.Beacons[3], "every=60 status=Hilltop digi");
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    EXPECT_NE(text.find("Beacon 1=" + object + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Beacon 3=every=60 status=Hilltop digi\n"), std::string::npos) << text;
    // Empty beacons are not written, not even those between two lines in use.
    EXPECT_EQ(text.find("Beacon 0="), std::string::npos) << text;
    EXPECT_EQ(text.find("Beacon 2="), std::string::npos) << text;
}

// Turned off again, a key in the file is written off, not left on.
TEST_F(Store, OptionKeyInTheFileIsKeptUpToDate)
{
    // BeaconSymbol is given its default value here, so its line can stay only because it was
    // already in the file.
    writeFile(kestrinIni(), "[Digi]\nOwnCallInWide=True\nMaxPerSourcePerMinute=6\nBeaconSymbol=/#\n");
    load();
    EXPECT_TRUE(ctx.settings.OwnCallInWide);
    EXPECT_EQ(ctx.settings.MaxPerSourcePerMinute, 6);
    // Both values go back to their defaults. Leaving the keys alone would keep the old True and 6
    // for the next start.
    ctx.settings.OwnCallInWide = false;
    ctx.settings.MaxPerSourcePerMinute = 0;
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    EXPECT_NE(text.find("OwnCallInWide=False\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MaxPerSourcePerMinute=0\n"), std::string::npos) << text;
    // Not changed and equal to the default, but still there: a save does not remove keys.
    EXPECT_NE(text.find("BeaconSymbol=/#\n"), std::string::npos) << text;
    // MaxHops was not in the file and was not set, so the save does not add it.
    EXPECT_EQ(text.find("MaxHops="), std::string::npos) << text;
}

TEST_F(Store, LineBreaksInAHeardTextCannotPlantSectionsOrKeys)
{
    load();
    // These settings stand beside the harmful text; if its [Regions] became a header, the [Digi]
    // keys below it would be read from the wrong section and fall back to their defaults.
    ctx.portEnabled[0] = true;
    ctx.settings.DigiTxInterval = 20;
    ctx.digiFrom[0].DigiFrom = "QQ1AB";
    ctx.digiFrom[0].DigiFromLat = "51\r\n[Regions]\n"; // raw frame bytes
    ASSERT_TRUE(save());

    StationRecords next(clock, dataDir.path());
    reload(next);
    EXPECT_TRUE(next.portEnabled[0]);
    EXPECT_EQ(next.settings.DigiTxInterval, 20);
    // Each line-break character turned into one blank: CR and LF after 51 give two, the final LF
    // gives one. The brackets stay, as they mean nothing inside a value.
    EXPECT_EQ(next.digiFrom[0].DigiFromLat, "51  [Regions] ");
}

TEST_F(Store, HandEditedFileKeepsWhatItDoesNotKnow)
{
    // Lines that the program has no use for, from a byte order mark to a whole foreign section,
    // and that must still be there after a save.
    const std::string kept[] = {
        "\xEF\xBB\xBF; Kestrin settings, edited by hand\n",
        "this line has no equals sign\n",
        "[broken header\n",
        "\xFF\xFE garbage\0\x01\n"s,
        "FutureOption=42\n",
        "=no key\n",
        "[Plugins]\nName=value\n",
    };
    // Mixes CRLF and LF. "[broken header" has no closing bracket and so starts no section, which
    // leaves FutureOption in [digi].
    const std::string hand = kept[0] + "[digi]\r\ncallsign=N0CALL-1\r\nBuffer = 250\r\n" + kept[1] + kept[2] +
                             kept[3] + kept[4] + kept[5] + "\r\n" + kept[6];
    writeFile(kestrinIni(), hand);
    load();
    EXPECT_EQ(ctx.settings.Callsign, "N0CALL-1");
    EXPECT_EQ(ctx.settings.Buffer, 250);
    // Lines that cannot be understood are not errors; nothing is logged for them.
    EXPECT_EQ(errorLogText(), "");

    ctx.settings.Callsign = "N0CALL-9";
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    // One occurrence of each: none lost, none written twice.
    for (const std::string& line : kept)
        EXPECT_EQ(count(text, line), 1u) << line;
    // Saving a changed file writes it with bare line feeds, whatever ends it had before.
    EXPECT_EQ(text.find("\r"), std::string::npos);
    // Names stay in the case they were first written in; new keys join that section.
    EXPECT_EQ(count(text, "[digi]\ncallsign=N0CALL-9\n"), 1u);
    // The capitalised spelling would mean that a second key was added beside the handwritten one.
    EXPECT_EQ(count(text, "Callsign"), 0u);
    EXPECT_EQ(count(text, "[Digi]"), 0u);
    // The foreign section must still be a section with its entry, not just loose text somewhere in
    // the file.
    EXPECT_EQ(IniFile(text).value("Plugins", "Name"), "value");

    StationRecords next(clock, dataDir.path());
    reload(next);
    // The merged file must also load to the same settings that were saved.
    expectSameStored(ctx, next);
}

// One handwritten line and what becomes of it: accepted, brought into range and told, or refused
// in favour of the default.
struct ValueCase {
    const char* name;
    const char* section;
    const char* line;
    // Serves twice: as the name that fieldText looks up, and as the key that a notice must give.
    const char* field;
    // For a refused line this is the default, which the notice must also name.
    const char* expected;
    const char* logged; // the failure reported, or empty when the value is readable
    // Told but not a failure: a number brought into its range.
    std::optional<ValueProblem> told = {};
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns a stored field into text by its key name, so that one table can hold flags, numbers and
// texts. The table indexes are fixed here, and a case may use only the numbered names listed.
std::string fieldText(const StationRecords& c, const std::string& field)
{
    auto flag = [](bool on) { return std::string(on ? "True" : "False"); };
    const DigiSettings& s = c.settings;
    // Built anew on each call, from the records as they are at that moment.
    const std::map<std::string, std::string> fields = {
        {"Enabled", flag(s.Enabled)},
        {"IgnoreIgate", flag(s.IgnoreIgate)},
        {"Dupe", std::to_string(s.Dupe)},
        {"Alias", s.Alias},
        {"SubAlias", s.SubAlias},
        {"EnableWide", flag(s.EnableWide)},
        {"EnableTrace", flag(s.EnableTrace)},
        {"Callsign", s.Callsign},
        {"Port", std::to_string(s.Port)},
        {"IPAddress", s.IPAddress},
        {"IPPort", s.IPPort},
        {"AlwaysDigiMobiles", flag(s.AlwaysDigiMobiles)},
        {"SupressLong", flag(s.SupressLong)},
        {"Log", flag(s.Log)},
        {"Buffer", std::to_string(s.Buffer)},
        {"RemoteCommandFrom", joined(s.RemoteCommandFrom, ',')},
        {"DigiTxInterval", std::to_string(s.DigiTxInterval)},
        {"DigiTxPort", std::to_string(s.DigiTxPort)},
        {"MaxHops", std::to_string(s.MaxHops)},
        {"Interface", s.Interface},
        {"Preempt", s.Preempt},
        {"Rule 7", c.rules[7]},
        {"DigiFrom 4", c.digiFrom[4].DigiFrom},
        {"bDigiFrom 2", flag(c.digiFrom[2].bDigiFrom)},
        {"DigiHrdTime 3", std::to_string(c.digiFrom[3].DigiHrdTime)},
        {"DigiFromLat 4", c.digiFrom[4].DigiFromLat},
        {"DigiFromLon 4", c.digiFrom[4].DigiFromLon},
        {"DigiFromLast 4", c.digiFrom[4].DigiFromLast},
        {"PortEnabled 32", flag(c.portEnabled[32])},
        {"RegionStartX 5", c.regions[5].RegionStartX},
        {"RegionStartY 5", c.regions[5].RegionStartY},
        {"RegionEndX 5", c.regions[5].RegionEndX},
        {"RegionEndY 5", c.regions[5].RegionEndY},
        {"RegiondEnabled 5", flag(c.regions[5].RegiondEnabled)},
    };
    const auto found = fields.find(field);
    if (found == fields.end()) {
        // Fails the test for a misspelt name; the empty text alone could pass as a wanted value.
        ADD_FAILURE() << "no such field " << field;
        return {};
    }
    return found->second;
}

class StoredValue : public ::testing::TestWithParam<ValueCase>, public RecordsFixture {
protected:
    QTemporaryDir storeDir;
};

TEST_P(StoredValue, IsReadOrReportedAndDefaulted)
{
    const ValueCase& c = GetParam();
    // DigiTxPath is read after every other value: loading goes on past a bad one.
    const std::string section = c.section == std::string("Digi") ? "" : "[" + std::string(c.section) + "]\n";
    // A [Digi] line goes directly below DigiTxPath, any other gets a header of its own, so [Digi]
    // does not appear twice.
    writeFile(QDir(storeDir.path()).filePath("Kestrin.ini"), "[Digi]\nDigiTxPath=WIDE2-2\n" + section + c.line + "\n");
    SettingsStore store(storeDir.path());
    LoadSettings(storedRecords(ctx), store, ctx.tracer);

    EXPECT_EQ(fieldText(ctx, c.field), c.expected);
    EXPECT_EQ(ctx.settings.DigiTxPath, "WIDE2-2") << "loading goes on";
    const std::string log = errorLogText();
    if (c.told) {
        // A number outside its range is corrected and told to the operator, but it is no failure
        // and stays out of the error log.
        EXPECT_EQ(log, "");
        ASSERT_EQ(store.notices().size(), 1u);
        EXPECT_EQ(store.notices()[0].key, c.field);
        // The notice quotes the line as it was written, not the number that is used in its place.
        EXPECT_NE(store.notices()[0].text.find(c.line + " is out of range"s), std::string::npos)
            << store.notices()[0].text;
    } else if (*c.logged == '\0') {
        EXPECT_EQ(log, "");
        // A readable value is taken in silence, even where it is outside what the Setup dialog
        // offers.
        EXPECT_TRUE(store.notices().empty());
    } else {
        // Exactly one entry for one bad line.
        EXPECT_EQ(count(log, "Error N\xB0"), 1u) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The person who wrote it hears the file, the key, the value and the default in use.
        ASSERT_EQ(store.notices().size(), 1u);
        EXPECT_EQ(store.notices()[0].key, c.field);
        const std::string& notice = store.notices()[0].text;
        // rfind with position 0 matches only at the start, so the notice must open with the file's
        // full path, then the section and the line.
        EXPECT_EQ(notice.rfind(QFile::encodeName(store.fileOf("Kestrin")).toStdString() + ": [" + c.section + "] " +
                                   c.line + " cannot be used (it must be ",
                               0),
                  0u)
            << notice;
        // The notice names the value that is now in force, which is the same text that the field
        // was compared with above.
        EXPECT_NE(notice.find("); the default " + std::string(c.expected) + " is used"), std::string::npos) << notice;
    }
}

// A flag takes a word in either case or a number, where 0 is False and -1 or 2.5 is True, while a
// whole number such as Dupe refuses 12.5. A number that is too large goes to the nearer end
// however long it is: Buffer=32768 gives 32767. For DigiTxInterval the lower end and the default
// are both 10, so only the notice and the log tell the two outcomes apart.
INSTANTIATE_TEST_SUITE_P(
    Encodings, StoredValue,
    ::testing::Values(
        ValueCase{"FlagLowerCase", "Digi", "Enabled=true", "Enabled", "True", ""},
        ValueCase{"FlagUpperCase", "Digi", "AlwaysDigiMobiles=FALSE", "AlwaysDigiMobiles", "False", ""},
        ValueCase{"FlagMinusOne", "Digi", "Enabled=-1", "Enabled", "True", ""},
        ValueCase{"FlagZero", "Digi", "AlwaysDigiMobiles=0", "AlwaysDigiMobiles", "False", ""},
        ValueCase{"FlagDecimal", "Digi", "Enabled=2.5", "Enabled", "True", ""},
        ValueCase{"IntegerBlanks", "Digi", "Buffer = 250 ", "Buffer", "250", ""},
        ValueCase{"IntegerPlus", "Digi", "Buffer=+250", "Buffer", "250", ""},
        ValueCase{"Int16Lowest", "Digi", "Port=-32768", "Port", "-32768", ""},
        // Below the Setup dialog's range, as a hand edit may ask: no duplicate window.
        ValueCase{"ZeroDupe", "Digi", "Dupe=0", "Dupe", "0", ""},
        ValueCase{"PeersDupe", "Digi", "Dupe=30", "Dupe", "30", ""},
        // Out of range: the nearer end.
        ValueCase{"NegativeDupe", "Digi", "Dupe=-5", "Dupe", "0", "", ValueProblem::OutOfRange},
        ValueCase{"LongDupe", "Digi", "Dupe=61", "Dupe", "60", "", ValueProblem::OutOfRange},
        ValueCase{"MaxHopsBeyondAnyPath", "Digi", "MaxHops=99", "MaxHops", "7", "", ValueProblem::OutOfRange},
        ValueCase{"NegativeBuffer", "Digi", "Buffer=-1", "Buffer", "0", "", ValueProblem::OutOfRange},
        ValueCase{"NegativeInterval", "Digi", "DigiTxInterval=-10", "DigiTxInterval", "10", "",
                  ValueProblem::OutOfRange},
        ValueCase{"PortBeyondTcp", "Digi", "IPPort=70000", "IPPort", "65535", "", ValueProblem::OutOfRange},
        // A fixed set of words, in any letter case, kept as the table spells them.
        ValueCase{"InterfaceLowerCase", "Digi", "Interface=kiss-tcp", "Interface", "KISS-TCP", ""},
        ValueCase{"InterfaceBlanks", "Digi", "Interface= Kiss-Serial ", "Interface", "KISS-Serial", ""},
        ValueCase{"PreemptUpperCase", "Digi", "Preempt=DROP", "Preempt", "Drop", ""},
        ValueCase{"Int32Highest", "Digi", "DigiHrdTime 3=2147483647", "DigiHrdTime 3", "2147483647", ""},
        ValueCase{"FlagWord", "Digi", "AlwaysDigiMobiles=Yes", "AlwaysDigiMobiles", "True",
                  "Error N\xB0  13 < Type mismatch: Kestrin.ini [Digi] AlwaysDigiMobiles=Yes >"},
        ValueCase{"FlagEmpty", "Digi", "AlwaysDigiMobiles=", "AlwaysDigiMobiles", "True",
                  "< Type mismatch: Kestrin.ini [Digi] AlwaysDigiMobiles= >"},
        ValueCase{"IntegerWord", "Digi", "Buffer=abc", "Buffer", "500",
                  "Error N\xB0  13 < Type mismatch: Kestrin.ini [Digi] Buffer=abc >"},
        ValueCase{"IntegerEmpty", "Digi", "Buffer=", "Buffer", "500", "< Type mismatch"},
        ValueCase{"Int16Overflow", "Digi", "Buffer=32768", "Buffer", "32767", "", ValueProblem::OutOfRange},
        ValueCase{"HugeNumber", "Digi", "Buffer=99999999999999999999999", "Buffer", "32767", "",
                  ValueProblem::OutOfRange},
        ValueCase{"HugeNegative", "Digi", "Buffer=-99999999999999999999999", "Buffer", "0", "",
                  ValueProblem::OutOfRange},
        ValueCase{"Int16Underflow", "Digi", "DigiTxInterval=-32769", "DigiTxInterval", "10", "",
                  ValueProblem::OutOfRange},
        ValueCase{"IntegerFraction", "Digi", "Dupe=12.5", "Dupe", "9", "< Type mismatch"},
        ValueCase{"TwoSigns", "Digi", "Dupe=+-5", "Dupe", "9", "< Type mismatch"},
        ValueCase{"TrailingWord", "Digi", "DigiTxInterval=10 minutes", "DigiTxInterval", "10", "< Type mismatch"},
        ValueCase{"Int32Overflow", "Digi", "DigiHrdTime 3=2147483648", "DigiHrdTime 3", "2147483647", "",
                  ValueProblem::OutOfRange},
        ValueCase{"TableFlag", "Digi", "bDigiFrom 2=maybe", "bDigiFrom 2", "False", "< Type mismatch"},
        ValueCase{"PortFlag", "Digi", "PortEnabled 32=on", "PortEnabled 32", "False", "< Type mismatch"},
        ValueCase{"RegionFlag", "Regions", "RegiondEnabled 5=x", "RegiondEnabled 5", "False",
                  "[Regions] RegiondEnabled 5=x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hand-written lines, each a value other than the default, so a key renamed
// on both the load and the save side shows.
INSTANTIATE_TEST_SUITE_P(
    KeyNames, StoredValue,
    ::testing::Values(
        ValueCase{"Enabled", "Digi", "Enabled=True", "Enabled", "True", ""},
        ValueCase{"IgnoreIgate", "Digi", "IgnoreIgate=True", "IgnoreIgate", "True", ""},
        ValueCase{"Dupe", "Digi", "Dupe=15", "Dupe", "15", ""},
        ValueCase{"Alias", "Digi", "Alias=RELAY,WIDE", "Alias", "RELAY,WIDE", ""},
        ValueCase{"SubAlias", "Digi", "SubAlias=KSUB", "SubAlias", "KSUB", ""},
        ValueCase{"EnableWide", "Digi", "EnableWide=True", "EnableWide", "True", ""},
        ValueCase{"EnableTrace", "Digi", "EnableTrace=True", "EnableTrace", "True", ""},
        ValueCase{"Callsign", "Digi", "Callsign=N0CALL-2", "Callsign", "N0CALL-2", ""},
        ValueCase{"Port", "Digi", "Port=3", "Port", "3", ""},
        ValueCase{"IPAddress", "Digi", "IPAddress=10.0.0.5", "IPAddress", "10.0.0.5", ""},
        ValueCase{"IPPort", "Digi", "IPPort=8001", "IPPort", "8001", ""},
        ValueCase{"AlwaysDigiMobiles", "Digi", "AlwaysDigiMobiles=False", "AlwaysDigiMobiles", "False", ""},
        ValueCase{"SupressLong", "Digi", "SupressLong=True", "SupressLong", "True", ""},
        ValueCase{"Log", "Digi", "Log=True", "Log", "True", ""},
        ValueCase{"Buffer", "Digi", "Buffer=250", "Buffer", "250", ""},
        ValueCase{"RemoteCommandFrom", "Digi", "RemoteCommandFrom=N0CALL-1,G4ABC", "RemoteCommandFrom",
                  "N0CALL-1,G4ABC", ""},
        ValueCase{"DigiTxInterval", "Digi", "DigiTxInterval=30", "DigiTxInterval", "30", ""},
        ValueCase{"DigiTxPort", "Digi", "DigiTxPort=2", "DigiTxPort", "2", ""},
        ValueCase{"Rule", "Rules", "Rule 7=-N0CALL*", "Rule 7", "-N0CALL*", ""},
        ValueCase{"DigiFrom", "Digi", "DigiFrom 4=QQ1AB", "DigiFrom 4", "QQ1AB", ""},
        ValueCase{"bDigiFrom", "Digi", "bDigiFrom 2=True", "bDigiFrom 2", "True", ""},
        ValueCase{"DigiHrdTime", "Digi", "DigiHrdTime 3=12", "DigiHrdTime 3", "12", ""},
        ValueCase{"DigiFromLat", "Digi", "DigiFromLat 4=5130.00N", "DigiFromLat 4", "5130.00N", ""},
        ValueCase{"DigiFromLon", "Digi", "DigiFromLon 4=00010.00W", "DigiFromLon 4", "00010.00W", ""},
        ValueCase{"DigiFromLast", "Digi", "DigiFromLast 4=2026-12-21 12:00:00", "DigiFromLast 4",
                  "2026-12-21 12:00:00", ""},
        ValueCase{"PortEnabled", "Digi", "PortEnabled 32=True", "PortEnabled 32", "True", ""},
        ValueCase{"RegionStartX", "Regions", "RegionStartX 5=51", "RegionStartX 5", "51", ""},
        ValueCase{"RegionStartY", "Regions", "RegionStartY 5=-1", "RegionStartY 5", "-1", ""},
        ValueCase{"RegionEndX", "Regions", "RegionEndX 5=49", "RegionEndX 5", "49", ""},
        ValueCase{"RegionEndY", "Regions", "RegionEndY 5=2", "RegionEndY 5", "2", ""},
        ValueCase{"RegiondEnabled", "Regions", "RegiondEnabled 5=True", "RegiondEnabled 5", "True", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The further links' sections: each read at start with link 0's keys, a number left out keeping its place.
struct LinkCase {
    // Becomes the test name, so it has to be unique in the table and made of letters, digits or
    // underscores.
    const char* name;
    const char* lines;                 // after [Digi]
    std::vector<std::string> expected; // per further link: "Interface IPAddress:IPPort SerialDevice@SerialBaud d/p/s"
    // Most rows leave this and the next field out; the defaults stand for a section without a
    // complaint.
    const char* told = "";             // a part of the one notice, or empty for none
    // True when the interface cannot be used at all, false when a number was only brought into its
    // range.
    bool refused = false;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes its own file for every row and therefore has the folder alone, with the store built once
// the file exists.
class LinkSections : public ::testing::TestWithParam<LinkCase>, public RecordsFixture {
protected:
    QTemporaryDir storeDir;
};

TEST_P(LinkSections, AreReadPerLink)
{
    const LinkCase& c = GetParam();
    // Link 0 gets an interface and a port other than the defaults, so a further link that wrongly
    // took them over would show KISS-TCP or 8001.
    writeFile(QDir(storeDir.path()).filePath("Kestrin.ini"), "[Digi]\nInterface=KISS-TCP\nIPPort=8001\n"s + c.lines);
    SettingsStore store(storeDir.path());
    LoadSettings(storedRecords(ctx), store, ctx.tracer);

    std::vector<std::string> links;
    // Joins the engine fields into one line per link, so that a difference in one of them shows
    // next to the others.
    for (const DigiSettings& l : ctx.settings.Links)
        links.push_back(l.Interface + " " + l.IPAddress + ":" + l.IPPort + " " + l.SerialDevice + "@" + l.SerialBaud +
                        " " + std::to_string(l.KissTxDelay) + "/" + std::to_string(l.KissPersist) + "/" +
                        std::to_string(l.KissSlotTime));
    // The number of entries counts as well: a section that makes no link must not leave an entry.
    EXPECT_EQ(links, c.expected);
    EXPECT_EQ(ctx.settings.Interface, "KISS-TCP") << "link 0 keeps its own keys";
    EXPECT_EQ(ctx.settings.IPPort, "8001");
    if (*c.told == '\0') {
        EXPECT_TRUE(store.notices().empty());
    } else {
        ASSERT_EQ(store.notices().size(), 1u);
        EXPECT_NE(store.notices()[0].text.find(c.told), std::string::npos) << store.notices()[0].text;
        // Tells a link that is not made from one that runs with a corrected number.
        EXPECT_EQ(store.notices()[0].refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(store.notices()[0].used, "no engine") << "the link is not made";
        }
    }
    // What a further link's connection reads: its own engine keys, the station's others.
    for (const DigiSettings& l : ctx.settings.Links) {
        // Puts the link's engine keys over the station's settings, giving one complete set for one
        // connection.
        const DigiSettings merged = settingsOfLink(ctx.settings, l);
        EXPECT_EQ(merged.IPPort, l.IPPort);
        EXPECT_EQ(merged.Interface, l.Interface);
        EXPECT_EQ(merged.Callsign, ctx.settings.Callsign);
        // The merged settings describe a single link, so they must not carry the list of links
        // along.
        EXPECT_TRUE(merged.Links.empty());
    }
}

// The list is indexed by link number less one. With [Link 2] alone it has two entries, the first
// blank, " : @ -1/-1/-1", to hold the place of link 1. Link 0 and three further ones make four, so
// [Link 4] is not read, and a section with only Callsign has no engine key and makes no link. A
// key left out takes its default and not the value of link 0. The refused row keeps its other
// defaults but has an empty interface.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkSections,
    ::testing::Values(
        LinkCase{"NoneWithoutSections", "", {}},
        LinkCase{"DefaultsBesideOneKey", "[Link 1]\nInterface=AGW\n", {"AGW 127.0.0.1:8000 @9600 -1/-1/-1"}},
        LinkCase{"EveryKeyOwnSection",
                 "[Link 1]\nInterface=kiss-serial\nSerialDevice=/dev/ttyUSB1\nSerialBaud=19200\nKissTxDelay=30\n"
                 "KissPersist=63\nKissSlotTime=10\nIPAddress=10.0.0.9\nIPPort=8100\n",
                 {"KISS-Serial 10.0.0.9:8100 /dev/ttyUSB1@19200 30/63/10"}},
        LinkCase{"NumberLeftOutKeepsItsPlace", "[Link 2]\nIPPort=8002\n",
                 {" : @ -1/-1/-1", "AGW 127.0.0.1:8002 @9600 -1/-1/-1"}},
        LinkCase{"ThreeFurther", "[Link 1]\nIPPort=8002\n[Link 2]\nIPPort=8003\n[Link 3]\nInterface=KISS-TCP\n",
                 {"AGW 127.0.0.1:8002 @9600 -1/-1/-1", "AGW 127.0.0.1:8003 @9600 -1/-1/-1",
                  "KISS-TCP 127.0.0.1:8000 @9600 -1/-1/-1"}},
        LinkCase{"BeyondFourIsNotALink", "[Link 4]\nInterface=AGW\n", {}},
        LinkCase{"OtherKeysDoNotMakeALink", "[Link 1]\nCallsign=N0CALL-5\n", {}},
        // Both ends of every range, and a step beyond each.
        LinkCase{"LowestEnds", "[Link 1]\nIPPort=1\nSerialBaud=50\nKissTxDelay=-1\nKissPersist=-1\nKissSlotTime=-1\n",
                 {"AGW 127.0.0.1:1 @50 -1/-1/-1"}},
        LinkCase{"HighestEnds",
                 "[Link 1]\nIPPort=65535\nSerialBaud=4000000\nKissTxDelay=255\nKissPersist=255\nKissSlotTime=255\n",
                 {"AGW 127.0.0.1:65535 @4000000 255/255/255"}},
        LinkCase{"PortBelow", "[Link 1]\nIPPort=0\n", {"AGW 127.0.0.1:1 @9600 -1/-1/-1"},
                 "[Link 1] IPPort=0 is out of range"},
        LinkCase{"PortAbove", "[Link 1]\nIPPort=65536\n", {"AGW 127.0.0.1:65535 @9600 -1/-1/-1"},
                 "[Link 1] IPPort=65536 is out of range"},
        LinkCase{"BaudBelow", "[Link 1]\nSerialBaud=49\n", {"AGW 127.0.0.1:8000 @50 -1/-1/-1"},
                 "[Link 1] SerialBaud=49 is out of range"},
        LinkCase{"BaudAbove", "[Link 1]\nSerialBaud=4000001\n", {"AGW 127.0.0.1:8000 @4000000 -1/-1/-1"},
                 "[Link 1] SerialBaud=4000001 is out of range"},
        LinkCase{"TxDelayBelow", "[Link 3]\nKissTxDelay=-2\n",
                 {" : @ -1/-1/-1", " : @ -1/-1/-1", "AGW 127.0.0.1:8000 @9600 -1/-1/-1"},
                 "[Link 3] KissTxDelay=-2 is out of range"},
        LinkCase{"PersistAbove", "[Link 1]\nKissPersist=256\n", {"AGW 127.0.0.1:8000 @9600 -1/255/-1"},
                 "[Link 1] KissPersist=256 is out of range"},
        LinkCase{"UnknownInterfaceRefused", "[Link 2]\nInterface=KISS-USB\n",
                 {" : @ -1/-1/-1", " 127.0.0.1:8000 @9600 -1/-1/-1"},
                 "[Link 2] Interface=KISS-USB cannot be used: it must be", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds what a failed save must look like: false as the answer and a file access error in the log,
// but nothing among the error records.
void expectSaveRefused(const RecordsFixture& fixture, bool saved)
{
    EXPECT_FALSE(saved);
    const std::string log = fixture.errorLogText();
    EXPECT_NE(log.find("Path/File access error"), std::string::npos) << log;
    EXPECT_TRUE(fixture.ctx.errors.records().empty());
}

TEST_F(Store, FolderThatCannotBeCreatedFailsTheSave)
{
    // A plain file stands where a folder is needed, so the store's folder cannot be created
    // beneath it, whatever rights the user has.
    writeFile(storeFile("blocker"), "a file, not a folder");
    SettingsStore blocked(QDir(storeFile("blocker")).filePath("store"));
    // Loading from a folder that does not exist is a first start; the trouble comes only with the
    // save.
    LoadSettings(storedRecords(ctx), blocked, ctx.tracer);
    expectSaveRefused(*this, SaveSettings(storedRecords(ctx), blocked, ctx.errorLog));
}

TEST_F(Store, FullDiskLeavesTheOldFileWhole)
{
    const std::string old = "[Digi]\nCallsign=N0CALL-5\n";
    writeFile(kestrinIni(), old);
    load();
    // A few kB fit in the writer's buffer, where a cut write shows only when the buffer is flushed.
    for (const int rules : {40, TableSize}) {
        SCOPED_TRACE(rules);
        for (int n = 0; n < rules; ++n)
            ctx.rules[n] = "+" + std::string(100, 'Q');
        ctx.settings.Callsign = "N0CALL-6";
        // Declared outside the block, so that the result outlives the size limit.
        bool saved = true;
        {
            // In force only for the save; the checks and the save after the loop run without it.
            FileSizeLimit full(4096);
            saved = save();
        }
        expectSaveRefused(*this, saved);
        // The old text must be complete, which rules out writing straight into the existing file.
        EXPECT_EQ(readFile(kestrinIni()), old);
        // Hidden entries are listed too, since a temporary file may have a name that starts with a
        // dot.
        EXPECT_EQ(QDir(storeDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kestrin.ini"})
            << "no temporary file left behind";
        // The next round looks for the same message, and one left from this round would satisfy
        // it.
        QFile::remove(ctx.errorLog.path());
    }

    ASSERT_TRUE(save()) << "the settings are still in memory for a later save";
    // The callsign set before the failed saves now reaches the file, so a failure did not mark the
    // change as done.
    EXPECT_NE(readFile(kestrinIni()).find("Callsign=N0CALL-6\n"), std::string::npos);
}

TEST_F(Store, UnreadableFileIsReportedOnceAndNeverOverwritten)
{
    // A folder with the file's name exists but cannot be read as a file, which sets it apart from
    // a missing file.
    ASSERT_TRUE(QDir(storeDir.path()).mkdir("Kestrin.ini"));
    load();
    // The station still starts, on its defaults.
    EXPECT_EQ(ctx.settings.Callsign, "NOCALL");
    EXPECT_EQ(ctx.settings.Buffer, 500);
    EXPECT_EQ(count(errorLogText(), "Path/File access error"), 1u) << errorLogText();
    // Refused because the load failed: the defaults in memory would otherwise replace settings
    // that nobody has seen.
    EXPECT_FALSE(save());
    EXPECT_NE(errorLogText().find("could not be read, so it is left as it is"), std::string::npos);
    // Still a folder, so the save did not clear it out of the way.
    EXPECT_TRUE(QFileInfo(kestrinIni()).isDir());
}

TEST_F(Store, MissingFolderIsCreatedOnSave)
{
    // Two levels are missing, new and store, so the save has to create the whole path.
    SettingsStore nested(QDir(storeDir.path()).filePath("new/store"));
    LoadSettings(storedRecords(ctx), nested, ctx.tracer);
    ASSERT_TRUE(SaveSettings(storedRecords(ctx), nested, ctx.errorLog));
    EXPECT_TRUE(QFileInfo::exists(nested.fileOf("Kestrin")));
    // fileOf takes the name without its ending and adds .ini.
    EXPECT_EQ(QFileInfo(nested.fileOf("Kestrin")).fileName(), "Kestrin.ini");
}

// Describes a UI-View32 installation on disk and the position that a load should take from it or
// from Kestrin.ini.
struct UiViewCase {
    const char* name;
    const char* programFolder; // nullptr: no UI-View32 entry; "%1" stands for the installation root
    // Paths below the installation root, each with its text. They are created even when the folder
    // entry points elsewhere.
    std::vector<std::pair<QString, std::string>> files;
    const char* latitude;
    const char* longitude;
    const char* stored = ""; // Kestrin.ini before the start
};

void PrintTo(const UiViewCase& c, std::ostream* os)
{
    *os << c.name;
}

// Degrees and minutes run together here. When both values are found, a load puts a dot after the
// degrees: 5130.00N becomes 51.30.00N and 00010.00W becomes 000.10.00W.
const std::string BothInUIview32 = "[STATION]\nLATITUDE=5130.00N\nLONGITUDE=00010.00W\n";

// Two separate folders, one for the settings and one that plays the installation, so a file found
// in the wrong place shows.
class UiViewFallback : public ::testing::TestWithParam<UiViewCase>, public RecordsFixture {
protected:
    QTemporaryDir storeDir;
    QTemporaryDir installRoot;
};

TEST_P(UiViewFallback, TakesThePosition)
{
    const UiViewCase& c = GetParam();
    // The load finds the installation through this file in the store folder, which belongs to
    // another application.
    const QString peak = QDir(storeDir.path()).filePath("Peak Systems.ini");
    // Stays empty when the row has no entry, which matches what readFile gives for a missing file.
    std::string peakText;
    if (c.programFolder) {
        // The folder's real path is known only at run time, so the row carries a placeholder. A
        // row with text around it, such as blanks or backslashes, keeps that text.
        QString folder = QString::fromUtf8(c.programFolder).replace("%1", installRoot.path());
        peakText = "[UI-View32]\r\nProgram Folder=" + folder.toStdString() + "\r\n";
        writeFile(peak, peakText);
    }
    for (const auto& [file, text] : c.files)
        writeFile(QDir(installRoot.path()).filePath(file), text);
    const QString kestrin = QDir(storeDir.path()).filePath("Kestrin.ini");
    if (*c.stored)
        writeFile(kestrin, c.stored);

    SettingsStore store(storeDir.path());
    LoadSettings(storedRecords(ctx), store, ctx.tracer);
    EXPECT_EQ(ctx.settings.Latitude, c.latitude);
    EXPECT_EQ(ctx.settings.Longitude, c.longitude);
    // No installation, or an entry that leads nowhere, is not an error.
    EXPECT_EQ(errorLogText(), "");

    ASSERT_TRUE(SaveSettings(storedRecords(ctx), store, ctx.errorLog));
    EXPECT_EQ(readFile(peak), peakText) << "another application's file is never written";
    const IniFile saved(readFile(kestrin));
    // A stored position is saved back; any other is left in the file as it was, so UI-View32 is read again.
    const IniFile before(c.stored);
    // Both coordinates have to be in the file and not empty for the stored position to count; half
    // a position is treated as none.
    const bool stored = !before.value("Digi", "Latitude").value_or("").empty() &&
                        !before.value("Digi", "Longitude").value_or("").empty();
    // Without a stored position the key must be as before, absent included. In
    // StoredLongitudeMissing the load gives 51.30.00N from UI-View32, while the file keeps its
    // 49.30.00N and gains no longitude.
    EXPECT_EQ(saved.value("Digi", "Latitude"), stored ? std::optional(c.latitude) : before.value("Digi", "Latitude"));
    EXPECT_EQ(saved.value("Digi", "Longitude"),
              stored ? std::optional(c.longitude) : before.value("Digi", "Longitude"));
}

// UIview32.ini is asked first, and UIview.ini only when the first has neither coordinate. With a
// latitude alone in the first file, that value is taken as it stands, 5130.00N without the added
// dot, and the longitude stays empty. File and folder names match in another letter case, and
// backslashes, blanks around the entry and quotes around a value are accepted.
INSTANTIATE_TEST_SUITE_P(
    Installations, UiViewFallback,
    ::testing::Values(
        UiViewCase{"NoInstallation", nullptr, {}, "", ""},
        UiViewCase{"BothInUIview32", "%1/UI-View32", {{"UI-View32/UIview32.ini", BothInUIview32}}, "51.30.00N",
                   "000.10.00W"},
        UiViewCase{"UIview32LacksThemSoUIview",
                   "%1/UI-View32",
                   {{"UI-View32/UIview32.ini", "[STATION]\nCALLSIGN=N0CALL\n"},
                    {"UI-View32/UIview.ini", "[STATION]\nLATITUDE=4930.00N\nLONGITUDE=07245.00W\n"}},
                   "49.30.00N",
                   "072.45.00W"},
        UiViewCase{"OnlyUIview", "%1/UI-View32",
                   {{"UI-View32/UIview.ini", "[STATION]\nLATITUDE=4930.00N\nLONGITUDE=07245.00W\n"}}, "49.30.00N",
                   "072.45.00W"},
        UiViewCase{"OnlyLatitudeNoDotAndUIviewNotConsulted",
                   "%1/UI-View32",
                   {{"UI-View32/UIview32.ini", "[STATION]\nLATITUDE=5130.00N\n"},
                    {"UI-View32/UIview.ini", "[STATION]\nLATITUDE=4930.00N\nLONGITUDE=07245.00W\n"}},
                   "5130.00N",
                   ""},
        UiViewCase{"UpperCaseNamesFromWindows", "%1/UIView32",
                   {{"UIVIEW32/UIVIEW32.INI", "[station]\r\nlatitude=5130.00N\r\nlongitude=00010.00W\r\n"}},
                   "51.30.00N", "000.10.00W"},
        UiViewCase{"WindowsSeparators", "%1\\UI-View32\\", {{"UI-View32/UIview32.ini", BothInUIview32}}, "51.30.00N",
                   "000.10.00W"},
        UiViewCase{"BlanksAroundTheEntry", "  %1/UI-View32 ", {{"UI-View32/UIview32.ini", BothInUIview32}},
                   "51.30.00N", "000.10.00W"},
        UiViewCase{"BlanksAndQuotesAsAWindowsReaderTakesThem", "%1/UI-View32",
                   {{"UI-View32/UIview32.ini", "[ STATION ]\r\nLATITUDE = 5130.00N\r\nLONGITUDE = \"00010.00W\" \r\n"}},
                   "51.30.00N", "000.10.00W"},
        UiViewCase{"FolderMissing", "%1/Nowhere", {{"UI-View32/UIview32.ini", BothInUIview32}}, "", ""},
        UiViewCase{"EmptyEntry", "", {}, "", ""},
        UiViewCase{"StoredPositionIsUsed", "%1/UI-View32", {{"UI-View32/UIview32.ini", BothInUIview32}},
                   "49.30.00N", "072.45.00W", "[Digi]\nLatitude=49.30.00N\nLongitude=072.45.00W\n"},
        UiViewCase{"StoredLongitudeMissing", "%1/UI-View32", {{"UI-View32/UIview32.ini", BothInUIview32}},
                   "51.30.00N", "000.10.00W", "[Digi]\nLatitude=49.30.00N\n"},
        UiViewCase{"StoredLatitudeEmptyNoInstallation", nullptr, {}, "", "",
                   "[Digi]\nLatitude=\nLongitude=072.45.00W\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text, a lookup in it and the answer, for the reader that is used on another application's INI
// file.
struct GetInICase {
    const char* name;
    // An empty text means that the file is not created, so a row cannot describe a file that
    // exists and is empty.
    std::string fileText; // empty: no file
    const char* section;
    const char* key;
    std::string expected;
};

void PrintTo(const GetInICase& c, std::ostream* os)
{
    *os << c.name;
}

class GetInIRead : public ::testing::TestWithParam<GetInICase>, public RecordsFixture {};

TEST_P(GetInIRead, AnswersValueOrDefault)
{
    const GetInICase& c = GetParam();
    const QString file = QDir(dataDir.path()).filePath("UIview32.ini");
    if (!c.fileText.empty())
        writeFile(file, c.fileText);
    // "none" is the fallback and appears in no row's file, so it can come back only when the
    // lookup fails.
    EXPECT_EQ(GetInI(ctx.tracer, QFile::encodeName(file).toStdString(), c.section, c.key, "none"), c.expected);
    // A missing file, section or key is answered by the fallback and leaves no error record.
    EXPECT_TRUE(ctx.errors.records().empty());
}

// An answer is cut to 499 characters: 499 come back whole, 500 lose one, and of 2,000 the first
// 499 remain. Unlike IniFile's own lookup, this one trims the value and then takes off one
// matching pair of quotes, single or double. Blanks inside the quotes stay, and a lone or
// unmatched quote is part of the value.
INSTANTIATE_TEST_SUITE_P(
    Files, GetInIRead,
    ::testing::Values(
        GetInICase{"Value", "[STATION]\nLATITUDE=5130.00N\n", "STATION", "LATITUDE", "5130.00N"},
        GetInICase{"NamesIgnoreCase", "[Station]\nLatitude=5130.00N\n", "STATION", "LATITUDE", "5130.00N"},
        GetInICase{"Length499Whole", "[S]\nK=" + std::string(499, 'x') + "\n", "S", "K", std::string(499, 'x')},
        GetInICase{"Length500Cut", "[S]\nK=" + std::string(500, 'x') + "\n", "S", "K", std::string(499, 'x')},
        GetInICase{"Length2000Cut", "[S]\nK=" + std::string(1999, 'x') + "y\n", "S", "K", std::string(499, 'x')},
        GetInICase{"BlanksAroundNameAndValue", "[STATION]\n LATITUDE\t= 5130.00N \n", "STATION", "LATITUDE", "5130.00N"},
        GetInICase{"DoubleQuotesDropped", "[S]\nK=\" a b \"\n", "S", "K", " a b "},
        GetInICase{"SingleQuotesDropped", "[S]\nK='x'\n", "S", "K", "x"},
        GetInICase{"OnePairOnly", "[S]\nK=\"\"x\"\"\n", "S", "K", "\"x\""},
        GetInICase{"UnpairedQuotesKept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
        GetInICase{"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
        GetInICase{"NoKey", "[STATION]\nLONGITUDE=1\n", "STATION", "LATITUDE", "none"},
        GetInICase{"NoSection", "[OTHER]\nLATITUDE=1\n", "STATION", "LATITUDE", "none"},
        GetInICase{"NoFile", "", "STATION", "LATITUDE", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A file holding the remote command key, the page's password or the APRS-IS passcode is readable by its owner
// only; any other keeps its mode.
struct ModeCase {
    // Used as the test name; the three rows with a secret and the one without differ only in which
    // field is filled.
    const char* name;
    std::string key;
    // The complete set of read and write rights wanted after the save, not just the ones that
    // change.
    QFileDevice::Permissions after;
    std::string password = {}; // the status page's
    std::string passcode = {}; // the APRS-IS login's
};

// Store is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class SavedMode : public Store, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SavedMode, FollowsTheKey)
{
    // The owner may read and write, the group and others may read: the open mode that a save has
    // to narrow when a secret is present.
    constexpr auto Shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther;
    writeFile(kestrinIni(), "[Digi]\nCallsign=QQ1AB\n");
    // Set explicitly, since the mode of a new file depends on the umask of the process that runs
    // the tests.
    ASSERT_TRUE(QFile::setPermissions(kestrinIni(), Shared));
    load();
    // The secrets are set after the load, so the file on disk is still open to others when the
    // save begins.
    ctx.settings.RemoteCommandKey = GetParam().key;
    ctx.settings.HttpPassword = GetParam().password;
    ctx.settings.IGatePasscode = GetParam().passcode;
    ASSERT_TRUE(save());
    // Qt also reports the rights of the current user as separate flags, and the mask removes them.
    // It includes write access for group and others, so a right granted by mistake is seen.
    const auto mode = QFile::permissions(kestrinIni()) & (Shared | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    EXPECT_EQ(mode, GetParam().after);
}

// Any one of the three secrets is enough to close the file; with none of them the rights found
// before the save are kept.
INSTANTIATE_TEST_SUITE_P(Table, SavedMode,
                         ::testing::Values(ModeCase{"WithKey", "k3y", QFileDevice::ReadOwner | QFileDevice::WriteOwner},
                                           ModeCase{"WithPagePassword", "", QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                                                    "hill top"},
                                           ModeCase{"WithAprsIsPasscode", "",
                                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner, "", "13023"},
                                           ModeCase{"WithoutKey", "",
                                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The file as the station read it, edited by hand while it ran, then saved:
// the hand edit stays wherever the program did not change that key itself.
struct MergeCase {
    // Names the row in the test list and in a failure.
    const char* name;
    std::string handEdited; // the file at the save; empty: removed meanwhile
    // What the program itself changed after the load; it decides which keys the save may
    // overwrite.
    std::function<void(StationRecords&)> change;
    // Given without line ends and looked for as whole lines.
    std::vector<std::string> lines; // each in the saved file
    std::vector<std::string> absent;
};

void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The common start of every row: the values the store has read, against which later changes are
// measured.
const std::string AtLoad = "[Digi]\nCallsign=QQ1AB\nDupe=9\nDigiFrom 0=QQ2CD\nDigiHrdTime 0=4\n";

// Takes its store, folder and records from Store, so load and save run on the same store object,
// as this merge requires.
class HandEdit : public Store, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(HandEdit, SurvivesTheSave)
{
    const MergeCase& c = GetParam();
    writeFile(kestrinIni(), AtLoad);
    load();
    // The file changes behind the store's back, after the load and before the save.
    if (c.handEdited.empty())
        QFile::remove(kestrinIni());
    else
        writeFile(kestrinIni(), c.handEdited);
    // Runs after the hand edit is on disk, so the change in memory and the edit in the file stand
    // side by side at the save.
    c.change(ctx);
    ASSERT_TRUE(save());

    const std::string text = readFile(kestrinIni());
    // With line ends on both sides only a complete line matches: "Dupe=3" would not be satisfied
    // by "Dupe=30".
    for (const std::string& line : c.lines)
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
    for (const std::string& line : c.absent)
        EXPECT_EQ(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
}

// Stands for traffic heard while the file was being edited: the counter goes from the 4 in AtLoad
// to 5, which gives the save something to write.
void countHeard(StationRecords& c)
{
    ++c.digiFrom[0].DigiHrdTime;
}

// A key is written when the program changed it and is left to the file otherwise. Dupe=30 typed by
// hand stays beside a counter that moves to 5, but a callsign changed on both sides ends as the
// program's QQ1AB-2. A Callsign line removed by hand stays removed, whereas a file that is gone
// altogether is written anew with its loaded values.
INSTANTIATE_TEST_SUITE_P(
    Table, HandEdit,
    ::testing::Values(
        MergeCase{"EditOfAnotherKeyBesideACounter", replaced(AtLoad, "Dupe=9", "Dupe=30"), countHeard,
                  {"Dupe=30", "DigiHrdTime 0=5"}, {"Dupe=9"}},
        MergeCase{"KeyTheProgramChangedIsTheProgramsAgain", replaced(AtLoad, "Callsign=QQ1AB", "Callsign=QQ9ZZ"),
                  [](StationRecords& c) { c.settings.Callsign = "QQ1AB-2"; }, {"Callsign=QQ1AB-2"}, {"Callsign=QQ9ZZ"}},
        // Absent at the load, the key would have been written with its default.
        MergeCase{"KeyAddedByHand", AtLoad + "Buffer=250\nMaxHops=2\n", countHeard, {"Buffer=250", "MaxHops=2"},
                  {"Buffer=500"}},
        MergeCase{"CommentsAndUnknownKeysAddedByHand", AtLoad + "; QQ2CD is the hilltop\nPlugin=1\n", countHeard,
                  {"; QQ2CD is the hilltop", "Plugin=1", "DigiHrdTime 0=5"}, {}},
        MergeCase{"RemovedByHand", "[Digi]\nDigiFrom 0=QQ2CD\nDigiHrdTime 0=4\n",
                  [](StationRecords& c) { c.settings.Dupe = 20; }, {"Dupe=20"}, {"Callsign=QQ1AB"}},
        MergeCase{"FileRemovedMeanwhile", "", countHeard, {"Callsign=QQ1AB", "DigiHrdTime 0=5"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A stop that changed nothing leaves the file byte for byte as the operator left it.
TEST_F(Store, SaveWithNothingChangedLeavesAHandEditedFileAlone)
{
    writeFile(kestrinIni(), "[Digi]\nCallsign=QQ1AB\n");
    load();
    ASSERT_TRUE(save()); // the first save completes the file
    // The edit ends in CRLF, which a rewrite would turn into a bare line feed, so equal bytes
    // later show that the file was not rewritten at all.
    const std::string edited = replaced(readFile(kestrinIni()), "Dupe=9", "Dupe=30") + "; by hand\r\n";
    writeFile(kestrinIni(), edited);
    // The records still hold the 9 from before the edit. Because the program did not change it,
    // that 9 must not replace the 30.
    ASSERT_TRUE(save());
    EXPECT_EQ(readFile(kestrinIni()), edited);

    // Read again, the edit is in use, and the program's next change leaves it.
    StationRecords next(clock, dataDir.path());
    SettingsStore again(storeDir.path());
    LoadSettings(storedRecords(next), again, next.tracer);
    EXPECT_EQ(next.settings.Dupe, 30);
    // One change by the program forces a real write this time, and the 30 must come through it.
    next.settings.Log = true;
    ASSERT_TRUE(SaveSettings(storedRecords(next), again, next.errorLog));
    const std::string text = readFile(kestrinIni());
    EXPECT_NE(text.find("\nDupe=30\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nLog=True\n"), std::string::npos) << text;
}

// Line ends of another system read as lines; a text of two bytes a character is refused, and left as it is.
TEST_F(Store, ForeignLineEndsAreReadAndUtf16IsRefused)
{
    // Only carriage returns, and none of them followed by a line feed.
    writeFile(kestrinIni(), "[Digi]\rCallsign=QQ1AB\rDupe=30\r");
    load();
    EXPECT_EQ(ctx.settings.Callsign, "QQ1AB");
    EXPECT_EQ(ctx.settings.Dupe, 30);

    // Both byte orders are refused. The bytes behind the mark are the same in the two rounds, so
    // only the mark differs.
    for (const std::string& bom : {"\xFF\xFE"s, "\xFE\xFF"s}) {
        // The s suffix is needed here: without it the text would end at its first NUL.
        const std::string utf16 = bom + "[\0D\0i\0g\0i\0]\0\r\0\n\0"s;
        writeFile(kestrinIni(), utf16);
        // New records and a new store, so that nothing from the earlier good load can hide the
        // refusal.
        StationRecords other(clock, dataDir.path());
        SettingsStore fresh(storeDir.path());
        LoadSettings(storedRecords(other), fresh, other.tracer);
        // The reason must open with the file's path; position 0 in rfind allows no match further
        // in.
        EXPECT_EQ(fresh.readProblem("Kestrin").rfind(QFile::encodeName(kestrinIni()).toStdString() +
                                                         " is saved as UTF-16 (\"Unicode\") text",
                                                     0),
                  0u)
            << fresh.readProblem("Kestrin");
        // Gives the save a changed value to write, so that the refusal below cannot be taken for a
        // save with nothing to do.
        other.settings.Callsign = "QQ1AB";
        EXPECT_FALSE(SaveSettings(storedRecords(other), fresh, other.errorLog));
        // Nothing was converted or cut; the operator's text is still there to be saved again in
        // another encoding.
        EXPECT_EQ(readFile(kestrinIni()), utf16);
    }
}
