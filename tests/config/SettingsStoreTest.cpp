#include "config/SettingsStore.h"

#include "config/IniFile.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>


using namespace kestrin;
using namespace kestrin::test;
using namespace std::string_literals;

namespace {

void writeFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

size_t count(const std::string& text, const std::string& piece)
{
    size_t found = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++found;
    return found;
}

// Every value that the store keeps, so two loads can be compared.
void expectSameStored(const Context& a, const Context& b)
{
    const DigiSettings& x = a.settings;
    const DigiSettings& y = b.settings;
    auto scalars = [](const DigiSettings& s) {
        return std::tie(s.Enabled, s.IgnoreIgate, s.Dupe, s.Alias, s.SubAlias, s.EnableWide, s.EnableTrace,
                        s.Callsign, s.Port, s.IPAddress, s.IPPort, s.AlwaysDigiMobiles, s.SupressLong, s.Log,
                        s.Buffer, s.DigiTxInterval, s.DigiTxPath, s.DigiTxPort, s.Latitude, s.Longitude,
                        s.RemoteCommandFrom);
    };
    EXPECT_TRUE(scalars(x) == scalars(y));
    EXPECT_EQ(a.rules, b.rules);
    for (int n = 0; n < TableSize; ++n) {
        auto digi = [n](const Context& c) {
            const DigiFromEntry& e = c.digiFrom[n];
            return std::tie(e.DigiFrom, e.bDigiFrom, e.DigiHrdTime, e.DigiFromLat, e.DigiFromLon, e.DigiFromLast);
        };
        auto region = [n](const Context& c) {
            const RegionRecord& r = c.regions[n];
            return std::tie(r.RegionStartX, r.RegionStartY, r.RegionEndX, r.RegionEndY, r.RegiondEnabled);
        };
        EXPECT_TRUE(digi(a) == digi(b)) << "DigiFrom entry " << n;
        EXPECT_TRUE(region(a) == region(b)) << "Region " << n;
        if (n <= 32) {
            EXPECT_EQ(a.portEnabled[n], b.portEnabled[n]) << "PortEnabled " << n;
        }
    }
}

class Store : public ::testing::Test, public ContextFixture {
protected:
    QString storeFile(const QString& name) const { return QDir(storeDir.path()).filePath(name); }
    QString kestrinIni() const { return storeFile("Kestrin.ini"); }

    // The program loads and saves through one store object.
    void load() { LoadSettings(ctx, store); }
    bool save() { return SaveSettings(ctx, store); }

    // A second run over the same store folder.
    void reload(Context& other)
    {
        SettingsStore fresh(storeDir.path());
        LoadSettings(other, fresh);
    }

    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
};

TEST_F(Store, FirstStartTakesEveryDefault)
{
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
    EXPECT_TRUE(std::all_of(ctx.rules.begin() + 1, ctx.rules.end(), [](const auto& r) { return r.empty(); }));
    EXPECT_TRUE(std::none_of(ctx.portEnabled.begin(), ctx.portEnabled.end(), [](bool on) { return on; }));
    EXPECT_TRUE(ctx.digiFrom[0].DigiFrom.empty());
    EXPECT_TRUE(ctx.regions[0].RegionStartX.empty());
    EXPECT_EQ(errorLogText(), "");
    EXPECT_TRUE(ctx.errors.records().empty());
    EXPECT_TRUE(QDir(storeDir.path()).isEmpty()) << "loading writes nothing";
}

TEST_F(Store, EmptyRuleZeroBecomesAcceptAllAndLaterRulesStay)
{
    writeFile(kestrinIni(), "[Rules]\nRule 0=\nRule 3=-N0CALL*\n");
    load();
    EXPECT_EQ(ctx.rules[0], "+*");
    EXPECT_EQ(ctx.rules[1], "");
    EXPECT_EQ(ctx.rules[3], "-N0CALL*");
}

struct WrittenRun {
    const char* section;
    const char* prefix;
    int count;
};

TEST_F(Store, SaveWritesEveryEntryOfEveryTable)
{
    load();
    ctx.portEnabled[5] = true;
    ctx.portEnabled[33] = true; // beyond the stored ports: lost at exit
    ctx.portEnabled[100] = true;
    ASSERT_TRUE(save());

    const std::string text = readFile(kestrinIni());
    const IniFile ini(text);
    for (const WrittenRun run : {WrittenRun{"Rules", "Rule", 101}, WrittenRun{"Digi", "DigiFrom", 101},
                                 WrittenRun{"Digi", "DigiHrdTime", 101}, WrittenRun{"Digi", "bDigiFrom", 101},
                                 WrittenRun{"Digi", "DigiFromLat", 101}, WrittenRun{"Digi", "DigiFromLon", 101},
                                 WrittenRun{"Digi", "PortEnabled", 33}, WrittenRun{"Digi", "DigiFromLast", 101},
                                 WrittenRun{"Regions", "RegionStartX", 101}, WrittenRun{"Regions", "RegionStartY", 101},
                                 WrittenRun{"Regions", "RegionEndX", 101}, WrittenRun{"Regions", "RegionEndY", 101},
                                 WrittenRun{"Regions", "RegiondEnabled", 101}}) {
        for (int n = 0; n < run.count; ++n)
            EXPECT_TRUE(ini.value(run.section, std::string(run.prefix) + " " + std::to_string(n)))
                << run.prefix << " " << n;
        EXPECT_FALSE(ini.value(run.section, std::string(run.prefix) + " " + std::to_string(run.count)));
    }
    // 15 scalars, RemoteCommandFrom and the position, 6 x 101 digi-from, 33 ports, 3 beacon keys, 101 rules,
    // 5 x 101 regions.
    EXPECT_EQ(count(text, "="), 18u + 606 + 33 + 3 + 101 + 505);
    EXPECT_EQ(ini.value("Digi", "PortEnabled 5"), "True");
    EXPECT_EQ(ini.value("Digi", "PortEnabled 4"), "False");
    EXPECT_EQ(ini.value("Digi", "Dupe"), "9");
    EXPECT_EQ(ini.value("Rules", "Rule 0"), "+*");
    EXPECT_EQ(count(text, "[Regions]\n"), 1u);
    EXPECT_EQ(count(text, "[regions]"), 0u);
    EXPECT_EQ(count(text, "[Digi]\n"), 1u);

    Context next(clock, dataDir.path());
    reload(next);
    EXPECT_TRUE(next.portEnabled[5]);
    EXPECT_FALSE(next.portEnabled[33]);
    EXPECT_FALSE(next.portEnabled[100]);
}

void fillEverything(Context& c)
{
    DigiSettings& s = c.settings;
    s.Enabled = true;
    s.IgnoreIgate = true;
    s.Dupe = 30;
    s.Alias = "RELAY";
    s.SubAlias = "KSUB";
    s.EnableWide = true;
    s.EnableTrace = true;
    s.Callsign = "N0CALL-2";
    s.Port = -3;
    s.IPAddress = "10.0.0.5";
    s.IPPort = "8001";
    s.AlwaysDigiMobiles = false;
    s.SupressLong = true;
    s.Log = true;
    s.Buffer = 32767;
    s.DigiTxInterval = 30;
    s.DigiTxPath = " WIDE2-2 "; // values are kept unchanged, blanks included
    s.DigiTxPort = 1;
    s.RemoteCommandFrom = {"N0CALL-1", "G4ABC"};
    s.Latitude = "51.30.00N";
    s.Longitude = "000.10.00W";
    for (int n = 0; n < TableSize; ++n) {
        const std::string i = std::to_string(n);
        c.rules[n] = "+Q" + i + "*";
        c.digiFrom[n] = {"QQ" + i, n % 2 == 1, n * 21474836, "51" + i + ".00N", "000" + i + ".00W",
                         "2026-12-21 12:00:" + i, "memory only"};
        c.regions[n] = {"5" + i, "-0" + i, "4" + i, "1" + i, n % 3 == 0};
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
    const std::string first = readFile(kestrinIni());

    Context next(clock, dataDir.path());
    reload(next);
    expectSameStored(ctx, next);
    EXPECT_EQ(next.digiFrom[0].DigiingFrom, "");

    SettingsStore again(storeDir.path());
    ASSERT_TRUE(SaveSettings(next, again));
    EXPECT_EQ(readFile(kestrinIni()), first);
    EXPECT_EQ(errorLogText(), "");
}

TEST_F(Store, LineBreaksInAHeardTextCannotPlantSectionsOrKeys)
{
    load();
    ctx.portEnabled[0] = true;
    ctx.settings.DigiTxInterval = 20;
    ctx.digiFrom[0].DigiFrom = "QQ1AB";
    ctx.digiFrom[0].DigiFromLat = "51\r\n[Regions]\n"; // raw frame bytes
    ASSERT_TRUE(save());

    Context next(clock, dataDir.path());
    reload(next);
    EXPECT_TRUE(next.portEnabled[0]);
    EXPECT_EQ(next.settings.DigiTxInterval, 20);
    EXPECT_EQ(next.digiFrom[0].DigiFromLat, "51  [Regions] ");
}

TEST_F(Store, HandEditedFileKeepsWhatItDoesNotKnow)
{
    const std::string kept[] = {
        "\xEF\xBB\xBF; Kestrin settings, edited by hand\n",
        "this line has no equals sign\n",
        "[broken header\n",
        "\xFF\xFE garbage\0\x01\n"s,
        "FutureOption=42\n",
        "=no key\n",
        "[Plugins]\nName=value\n",
    };
    const std::string hand = kept[0] + "[digi]\r\ncallsign=N0CALL-1\r\nBuffer = 250\r\n" + kept[1] + kept[2] +
                             kept[3] + kept[4] + kept[5] + "\r\n" + kept[6];
    writeFile(kestrinIni(), hand);
    load();
    EXPECT_EQ(ctx.settings.Callsign, "N0CALL-1");
    EXPECT_EQ(ctx.settings.Buffer, 250);
    EXPECT_EQ(errorLogText(), "");

    ctx.settings.Callsign = "N0CALL-9";
    ASSERT_TRUE(save());
    const std::string text = readFile(kestrinIni());
    for (const std::string& line : kept)
        EXPECT_EQ(count(text, line), 1u) << line;
    EXPECT_EQ(text.find("\r"), std::string::npos);
    // Names stay in the case they were first written in; new keys join that section.
    EXPECT_EQ(count(text, "[digi]\ncallsign=N0CALL-9\n"), 1u);
    EXPECT_EQ(count(text, "Callsign"), 0u);
    EXPECT_EQ(count(text, "[Digi]"), 0u);
    EXPECT_EQ(IniFile(text).value("Plugins", "Name"), "value");

    Context next(clock, dataDir.path());
    reload(next);
    expectSameStored(ctx, next);
}

struct ValueCase {
    const char* name;
    const char* section;
    const char* line;
    const char* field;
    const char* expected;
    const char* logged; // the failure reported, or empty when the value is readable
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string fieldText(const Context& c, const std::string& field)
{
    auto flag = [](bool on) { return std::string(on ? "True" : "False"); };
    const DigiSettings& s = c.settings;
    if (field == "Enabled")
        return flag(s.Enabled);
    if (field == "AlwaysDigiMobiles")
        return flag(s.AlwaysDigiMobiles);
    if (field == "Buffer")
        return std::to_string(s.Buffer);
    if (field == "Dupe")
        return std::to_string(s.Dupe);
    if (field == "DigiTxInterval")
        return std::to_string(s.DigiTxInterval);
    if (field == "DigiHrdTime 3")
        return std::to_string(c.digiFrom[3].DigiHrdTime);
    if (field == "bDigiFrom 2")
        return flag(c.digiFrom[2].bDigiFrom);
    if (field == "PortEnabled 32")
        return flag(c.portEnabled[32]);
    if (field == "RegiondEnabled 5")
        return flag(c.regions[5].RegiondEnabled);
    ADD_FAILURE() << "no such field " << field;
    return {};
}

class StoredValue : public ::testing::TestWithParam<ValueCase>, public ContextFixture {
protected:
    QTemporaryDir storeDir;
};

TEST_P(StoredValue, IsReadOrReportedAndDefaulted)
{
    const ValueCase& c = GetParam();
    writeFile(QDir(storeDir.path()).filePath("Kestrin.ini"),
              "[" + std::string(c.section) + "]\n" + c.line + "\n[Digi]\nDigiTxPath=WIDE2-2\n");
    SettingsStore store(storeDir.path());
    LoadSettings(ctx, store);

    EXPECT_EQ(fieldText(ctx, c.field), c.expected);
    EXPECT_EQ(ctx.settings.DigiTxPath, "WIDE2-2") << "loading goes on";
    const std::string log = errorLogText();
    if (*c.logged == '\0') {
        EXPECT_EQ(log, "");
    } else {
        EXPECT_EQ(count(log, "Error N\xB0"), 1u) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("Entry frmMain | Form_Load"), std::string::npos);
    }
}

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
        ValueCase{"Int16Lowest", "Digi", "Dupe=-32768", "Dupe", "-32768", ""},
        ValueCase{"Int32Highest", "Digi", "DigiHrdTime 3=2147483647", "DigiHrdTime 3", "2147483647", ""},
        ValueCase{"FlagWord", "Digi", "AlwaysDigiMobiles=Yes", "AlwaysDigiMobiles", "True",
                  "Error N\xB0  13 < Type mismatch: Kestrin.ini [Digi] AlwaysDigiMobiles=Yes >"},
        ValueCase{"FlagEmpty", "Digi", "AlwaysDigiMobiles=", "AlwaysDigiMobiles", "True",
                  "< Type mismatch: Kestrin.ini [Digi] AlwaysDigiMobiles= >"},
        ValueCase{"IntegerWord", "Digi", "Buffer=abc", "Buffer", "500",
                  "Error N\xB0  13 < Type mismatch: Kestrin.ini [Digi] Buffer=abc >"},
        ValueCase{"IntegerEmpty", "Digi", "Buffer=", "Buffer", "500", "< Type mismatch"},
        ValueCase{"Int16Overflow", "Digi", "Buffer=32768", "Buffer", "500",
                  "Error N\xB0  6 < Overflow: Kestrin.ini [Digi] Buffer=32768 >"},
        ValueCase{"HugeNumber", "Digi", "Buffer=99999999999999999999999", "Buffer", "500", "< Overflow"},
        ValueCase{"Int16Underflow", "Digi", "DigiTxInterval=-32769", "DigiTxInterval", "10", "< Overflow"},
        ValueCase{"IntegerFraction", "Digi", "Dupe=12.5", "Dupe", "9", "< Type mismatch"},
        ValueCase{"TwoSigns", "Digi", "Dupe=+-5", "Dupe", "9", "< Type mismatch"},
        ValueCase{"TrailingWord", "Digi", "DigiTxInterval=10 minutes", "DigiTxInterval", "10", "< Type mismatch"},
        ValueCase{"Int32Overflow", "Digi", "DigiHrdTime 3=2147483648", "DigiHrdTime 3", "0", "< Overflow"},
        ValueCase{"TableFlag", "Digi", "bDigiFrom 2=maybe", "bDigiFrom 2", "False", "< Type mismatch"},
        ValueCase{"PortFlag", "Digi", "PortEnabled 32=on", "PortEnabled 32", "False", "< Type mismatch"},
        ValueCase{"RegionFlag", "Regions", "RegiondEnabled 5=x", "RegiondEnabled 5", "False",
                  "[Regions] RegiondEnabled 5=x"}),
    [](const auto& info) { return std::string(info.param.name); });

void expectSaveRefused(const ContextFixture& fixture, bool saved)
{
    EXPECT_FALSE(saved);
    const std::string log = fixture.errorLogText();
    EXPECT_NE(log.find("Path/File access error"), std::string::npos) << log;
    EXPECT_NE(log.find("Entry frmMain | Form_Unload"), std::string::npos) << log;
    EXPECT_TRUE(fixture.ctx.errors.records().empty());
}

TEST_F(Store, FolderThatCannotBeCreatedFailsTheSave)
{
    writeFile(storeFile("blocker"), "a file, not a folder");
    SettingsStore blocked(QDir(storeFile("blocker")).filePath("store"));
    LoadSettings(ctx, blocked);
    expectSaveRefused(*this, SaveSettings(ctx, blocked));
}

TEST_F(Store, FullDiskLeavesTheOldFileWhole)
{
    const std::string old = "[Digi]\nCallsign=N0CALL-5\n";
    writeFile(kestrinIni(), old);
    load();
    ctx.settings.Callsign = "N0CALL-6";
    bool saved = true;
    {
        FileSizeLimit full(4096);
        saved = save();
    }
    expectSaveRefused(*this, saved);
    EXPECT_EQ(readFile(kestrinIni()), old);
    EXPECT_EQ(QDir(storeDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kestrin.ini"})
        << "no temporary file left behind";

    ASSERT_TRUE(save()) << "the settings are still in memory for a later save";
    EXPECT_NE(readFile(kestrinIni()).find("Callsign=N0CALL-6\n"), std::string::npos);
}

TEST_F(Store, UnreadableFileIsReportedOnceAndNeverOverwritten)
{
    ASSERT_TRUE(QDir(storeDir.path()).mkdir("Kestrin.ini"));
    load();
    EXPECT_EQ(ctx.settings.Callsign, "NOCALL");
    EXPECT_EQ(ctx.settings.Buffer, 500);
    EXPECT_EQ(count(errorLogText(), "Path/File access error"), 1u) << errorLogText();
    EXPECT_FALSE(save());
    EXPECT_NE(errorLogText().find("could not be read, so it is left as it is"), std::string::npos);
    EXPECT_TRUE(QFileInfo(kestrinIni()).isDir());
}

TEST_F(Store, MissingFolderIsCreatedOnSave)
{
    SettingsStore nested(QDir(storeDir.path()).filePath("new/store"));
    LoadSettings(ctx, nested);
    ASSERT_TRUE(SaveSettings(ctx, nested));
    EXPECT_TRUE(QFileInfo::exists(nested.fileOf("Kestrin")));
    EXPECT_EQ(QFileInfo(nested.fileOf("Kestrin")).fileName(), "Kestrin.ini");
}

struct UiViewCase {
    const char* name;
    const char* programFolder; // nullptr: no UI-View32 entry; "%1" stands for the installation root
    std::vector<std::pair<QString, std::string>> files;
    const char* latitude;
    const char* longitude;
    const char* stored = ""; // Kestrin.ini before the start
};

void PrintTo(const UiViewCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string BothInUIview32 = "[STATION]\nLATITUDE=5130.00N\nLONGITUDE=00010.00W\n";

class UiViewFallback : public ::testing::TestWithParam<UiViewCase>, public ContextFixture {
protected:
    QTemporaryDir storeDir;
    QTemporaryDir installRoot;
};

TEST_P(UiViewFallback, TakesThePosition)
{
    const UiViewCase& c = GetParam();
    const QString peak = QDir(storeDir.path()).filePath("Peak Systems.ini");
    std::string peakText;
    if (c.programFolder) {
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
    LoadSettings(ctx, store);
    EXPECT_EQ(ctx.settings.Latitude, c.latitude);
    EXPECT_EQ(ctx.settings.Longitude, c.longitude);
    EXPECT_EQ(errorLogText(), "");

    ASSERT_TRUE(SaveSettings(ctx, store));
    EXPECT_EQ(readFile(peak), peakText) << "another application's file is never written";
    const IniFile saved(readFile(kestrin));
    EXPECT_EQ(saved.value("Digi", "Latitude"), c.latitude);
    EXPECT_EQ(saved.value("Digi", "Longitude"), c.longitude);
}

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
        UiViewCase{"FolderMissing", "%1/Nowhere", {{"UI-View32/UIview32.ini", BothInUIview32}}, "", ""},
        UiViewCase{"EmptyEntry", "", {}, "", ""},
        UiViewCase{"StoredPositionIsUsed", "%1/UI-View32", {{"UI-View32/UIview32.ini", BothInUIview32}},
                   "49.30.00N", "072.45.00W", "[Digi]\nLatitude=49.30.00N\nLongitude=072.45.00W\n"},
        UiViewCase{"StoredLongitudeMissing", "%1/UI-View32", {{"UI-View32/UIview32.ini", BothInUIview32}},
                   "51.30.00N", "000.10.00W", "[Digi]\nLatitude=49.30.00N\n"},
        UiViewCase{"StoredLatitudeEmptyNoInstallation", nullptr, {}, "", "",
                   "[Digi]\nLatitude=\nLongitude=072.45.00W\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GetInICase {
    const char* name;
    std::string fileText; // empty: no file
    const char* section;
    const char* key;
    std::string expected;
};

void PrintTo(const GetInICase& c, std::ostream* os)
{
    *os << c.name;
}

class GetInIRead : public ::testing::TestWithParam<GetInICase>, public ContextFixture {};

TEST_P(GetInIRead, AnswersValueOrDefault)
{
    const GetInICase& c = GetParam();
    const QString file = QDir(dataDir.path()).filePath("UIview32.ini");
    if (!c.fileText.empty())
        writeFile(file, c.fileText);
    EXPECT_EQ(GetInI(ctx, QFile::encodeName(file).toStdString(), c.section, c.key, "none"), c.expected);
    EXPECT_TRUE(ctx.errors.records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GetInIRead,
    ::testing::Values(
        GetInICase{"Value", "[STATION]\nLATITUDE=5130.00N\n", "STATION", "LATITUDE", "5130.00N"},
        GetInICase{"NamesIgnoreCase", "[Station]\nLatitude=5130.00N\n", "STATION", "LATITUDE", "5130.00N"},
        GetInICase{"Length499Whole", "[S]\nK=" + std::string(499, 'x') + "\n", "S", "K", std::string(499, 'x')},
        GetInICase{"Length500Cut", "[S]\nK=" + std::string(500, 'x') + "\n", "S", "K", std::string(499, 'x')},
        GetInICase{"Length2000Cut", "[S]\nK=" + std::string(1999, 'x') + "y\n", "S", "K", std::string(499, 'x')},
        GetInICase{"NoKey", "[STATION]\nLONGITUDE=1\n", "STATION", "LATITUDE", "none"},
        GetInICase{"NoSection", "[OTHER]\nLATITUDE=1\n", "STATION", "LATITUDE", "none"},
        GetInICase{"NoFile", "", "STATION", "LATITUDE", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
