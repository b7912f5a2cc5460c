// SPDX-License-Identifier: GPL-3.0-or-later
#include "regions/MapDefinition.h"

#include "config/SettingsStore.h"
#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Checks the way from a map definition file to a frame that converts between pixels and positions.
// parseINF reads two corners and a picture name from text, ReadINF does so from a file, and
// findMap looks in the program folder named by a settings store for the definition and its
// picture. MapFrame then takes a definition and a picture size. Corners are held in minutes, north
// and east positive, with sTX and sTY for the top left and sBX and sBY for the bottom right. The
// lookup tests build their folders in temporary directories, and the last test runs the same
// lookup on the demo map.
struct InfCase {
    const char* name;
    std::string text;
    // False means the text is refused. A text that merely ends early is accepted, and the values
    // it does not reach stay as they were.
    bool ok;
    MapDefinition expected; // checked when ok
};

// Every case starts from these values, so that values a short file does not reach show.
const MapDefinition Before{1, 2, 3, 4, "before.bmp"};
// 3 degrees west is -180 minutes, 53 north is 53 * 60 = 3180, 1 east is 60 and 50 north is 3000.
const MapDefinition Uk{-180, 3180, 60, 3000, "UKMAP.bmp"};

class ReadINFTest : public testing::TestWithParam<InfCase> {};

TEST_P(ReadINFTest, Reads)
{
    const InfCase& c = GetParam();
    MapDefinition def = Before;
    ASSERT_EQ(parseINF(c.text, def), c.ok);
    // After a refusal nothing is expected of def, so callers should not count on its contents.
    if (!c.ok)
        return;
    EXPECT_EQ(def.sTX, c.expected.sTX);
    EXPECT_EQ(def.sTY, c.expected.sTY);
    EXPECT_EQ(def.sBX, c.expected.sBX);
    EXPECT_EQ(def.sBY, c.expected.sBY);
    EXPECT_EQ(def.strMapFileName, c.expected.strMapFileName);
}

// The hemisphere letters, not the order, decide which value is the longitude. A line is a comment
// only if ";" is its very first character, so " ;" is read as a corner and refused, as is a blank
// line. A name without an extension gets ".bmp", and reading stops after the name line. Names that
// are absolute, start with a drive or ":" or have ".." as a folder are refused, with either slash;
// dots inside a name, as in "uk..5.bmp", are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadINFTest,
    testing::Values(
        InfCase{"CommentsAndBlanksAroundComma",
                ";UK map\n;second comment\n53.00.00N,003.00.00W\n050.00.00N , 001.00.00E\nUKMAP\n", true, Uk},
        InfCase{"LongitudeFirst", "003.00.00W,53.00.00N\n001.00.00E,050.00.00N\nUKMAP\n", true, Uk},
        InfCase{"LowerCaseHemispheresNameKeepsCase", "53.00.00n,003.00.00w\n050.00.00n,001.00.00e\nukMap\n", true,
                {-180, 3180, 60, 3000, "ukMap.bmp"}},
        InfCase{"NameWithExtensionAndWindowsLineEnds",
                "  53.00.00N,003.00.00W  \r\n50.00.00N,1.00.00E\r\n  Sub\\Map.PNG  \r\nignored", true,
                {-180, 3180, 60, 3000, "Sub\\Map.PNG"}},
        InfCase{"CarriageReturnsAlone", "53.00.00N,003.00.00W\r50.00.00N,1.00.00E\rUKMAP", true, Uk},
        InfCase{"LinesAfterTheThirdNotRead", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nUKMAP\nno comma\n../x\n",
                true, Uk},
        InfCase{"DotsInsideANameAreKept", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nuk..5.bmp\n", true,
                {-180, 3180, 60, 3000, "uk..5.bmp"}},
        InfCase{"EndsAfterFirstCorner", "53.00.00N,003.00.00W\n", true, {-180, 3180, 3, 4, "before.bmp"}},
        InfCase{"Empty", "", true, Before},
        InfCase{"BlankLineBeforeFirstCorner", "\n53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nUKMAP\n", false, {}},
        InfCase{"BlankThenSemicolonIsData", " ;not a comment\n53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nUKMAP\n",
                false, {}},
        InfCase{"SecondCornerWithoutComma", "53.00.00N,003.00.00W\n50.00.00N 1.00.00E\nUKMAP\n", false, {}},
        InfCase{"ParentFolderInName", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\n..\\..\\secret\n", false, {}},
        InfCase{"ParentFolderInsideName", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nsub/../../x.bmp\n", false, {}},
        InfCase{"AbsoluteName", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\n/etc/x.bmp\n", false, {}},
        InfCase{"WindowsAbsoluteName", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nC:\\Maps\\x.bmp\n", false, {}},
        InfCase{"QtResourceName", "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\n:/qt-project.org/x.png\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Creates the parent folders first, since opening a QFile for writing does not. The file is opened
// without text mode, so line ends are stored as given. ASSERT_TRUE needs a void function and
// leaves only this helper, so the calling test carries on after a failure.
void writeFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST(ReadINF, ReadsAFileAndFailsWithoutOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("uk5.inf");
    writeFile(path, "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\nUKMAP\n");
    MapDefinition def;
    EXPECT_TRUE(ReadINF(path, def));
    EXPECT_EQ(def.strMapFileName, "UKMAP.bmp");
    // Only the result is checked here; def still holds the values read from the first file.
    EXPECT_FALSE(ReadINF(dir.filePath("none.inf"), def));
}

// A UI-View32 program folder named in a store, with map files written below it.
struct Installation : RecordsFixture {
    QTemporaryDir storeDir, programDir;
    // Must stay below storeDir: members are built in order of declaration, and the store takes its
    // path from that folder.
    SettingsStore store{storeDir.path()};

    // Call this before findMap. The store object already exists by then, so the tests rely on the
    // setting being picked up after its construction. Without this call the store names no program
    // folder.
    void name(const QString& folder)
    {
        writeFile(QDir(storeDir.path()).filePath("Peak Systems.ini"),
                  "[UI-View32]\nProgram Folder=" + folder.toStdString() + "\n");
    }
    // Writes below the program folder, not the store folder, and returns the full path so that a
    // test can compare it with the picture found. An empty file will do for a picture, as findMap
    // is only asked where it is.
    QString file(const QString& relative, const std::string& bytes = "")
    {
        const QString path = QDir(programDir.path()).filePath(relative);
        writeFile(path, bytes);
        return path;
    }
};

// The two corners without the picture line; each test adds its own name as the third line.
const std::string Definition = "53.00.00N,003.00.00W\n50.00.00N,1.00.00E\n";

struct FindCase {
    const char* name;
    bool windowsFolder; // the store names the folder with "\" and a trailing "\"
    // Path below the program folder, with the letter case it has on disk, while the lookup itself
    // asks for "uk5.inf" every time.
    const char* definition;
    std::string pictureLine;
    const char* picture; // where the picture is on disk
};

class FindMapTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindMapTest, FindsDefinitionAndPicture)
{
    const FindCase& c = GetParam();
    Installation in;
    QString folder = in.programDir.path();
    // Turns a path such as /tmp/x into \tmp\x\, so the lookup has to accept both the other
    // separator and the one at the end.
    if (c.windowsFolder)
        folder = folder.replace('/', '\\') + "\\";
    in.name(folder);
    in.file(c.definition, Definition + c.pictureLine + "\n");
    const QString picture = in.file(c.picture);

    const auto map = findMap(in.ctx.errorLog, in.store, "uk5.inf");
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->definition.sTX, -180);
    // The result must have the letter case found on disk: "Map" in the definition becomes Map.bmp
    // and has to match MAPS/MAP.BMP.
    EXPECT_EQ(map->picture, picture);
}

// The picture name is taken relative to the folder of the definition: "Pics\Map.png" in
// maps/uk5.inf leads to maps/pics/map.png.
INSTANTIATE_TEST_SUITE_P(Cases, FindMapTest,
                         testing::Values(FindCase{"AsWritten", false, "Maps/uk5.inf", "map.bmp", "Maps/map.bmp"},
                                         FindCase{"OtherLetterCase", false, "MAPS/UK5.INF", "Map", "MAPS/MAP.BMP"},
                                         FindCase{"WindowsPaths", true, "maps/uk5.inf", "Pics\\Map.png",
                                                  "maps/pics/map.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindMap, NoMapWithoutInstallationDefinitionOrSafeName)
{
    // name() is not called, so the store has no program folder to offer.
    Installation none;
    EXPECT_FALSE(findMap(none.ctx.errorLog, none.store, "uk5.inf"));

    Installation noDefinition;
    noDefinition.name(noDefinition.programDir.path());
    // The Maps folder holds a definition, but under another name, which must not be taken instead.
    noDefinition.file("Maps/other.inf", Definition + "map\n");
    EXPECT_FALSE(findMap(noDefinition.ctx.errorLog, noDefinition.store, "uk5.inf"));

    Installation climbing;
    climbing.name(climbing.programDir.path());
    climbing.file("Maps/uk5.inf", Definition + "../UIview32.ini\n");
    // The file that "../UIview32.ini" points to does exist, so the lookup must fail because of the
    // name and not because the picture is missing.
    climbing.file("UIview32.ini");
    EXPECT_FALSE(findMap(climbing.ctx.errorLog, climbing.store, "uk5.inf"));
}

TEST(MapFrame, StretchesLinearlyBothWays)
{
    // The map is 120 minutes wide on 240 pixels and 60 high on 120, so half a minute per pixel.
    // Pixel (60, 30) is therefore -60 + 30 = -30 and 3120 - 15 = 3105.
    const MapDefinition def{-60, 3120, 60, 3060, "m.bmp"}; // 52N 1W to 51N 1E
    const auto frame = MapFrame::of(def, 240, 120);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->position({0, 0}), QPointF(-60, 3120));
    EXPECT_EQ(frame->position({240, 120}), QPointF(60, 3060));
    EXPECT_EQ(frame->position({60, 30}), QPointF(-30, 3105));
    EXPECT_EQ(frame->pixel({-30, 3105}), QPointF(60, 30));
    EXPECT_EQ(frame->minutesWide(), 120);
    // Negative because latitude falls as y grows downwards; code that needs a size must allow for
    // the sign.
    EXPECT_EQ(frame->minutesHigh(), -60);
}

// A map of Fiji and Samoa, 170E to 170W: east of 180 degrees the positions
// are west longitudes, and they go back to the pixels they came from.
TEST(MapFrame, SpansThe180thMeridian)
{
    // The left edge, 10200, is greater than the right edge, -10200, which marks a map across 180
    // degrees. Adding 360 * 60 = 21600 to the right edge gives 11400, so the width is 1200
    // minutes, or 6 per pixel.
    const MapDefinition def{170 * 60, -10 * 60, -170 * 60, -20 * 60, "pacific.bmp"};
    const auto frame = MapFrame::of(def, 200, 100);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->minutesWide(), 20 * 60);
    EXPECT_EQ(frame->position({0, 0}), QPointF(170 * 60, -10 * 60));
    // Exactly 180 degrees stays positive; only values beyond it change sign.
    EXPECT_EQ(frame->position({100, 50}), QPointF(180 * 60, -15 * 60));
    // 10200 + 150 * 6 = 11100 lies past 10800, so 21600 is taken off, which gives -10500 or 175
    // west.
    EXPECT_EQ(frame->position({150, 50}), QPointF(-175 * 60, -15 * 60));
    EXPECT_EQ(frame->position({200, 100}), QPointF(-170 * 60, -20 * 60));
    // The way back has to add the 21600 again before it measures from the left edge; otherwise the
    // pixel would fall far to the left of the picture.
    EXPECT_EQ(frame->pixel({-175 * 60, -15 * 60}), QPointF(150, 50));
    EXPECT_EQ(frame->pixel({175 * 60, -15 * 60}), QPointF(50, 50));
}

TEST(MapFrame, RefusesDegenerateMaps)
{
    // A usable definition, so that the two cases with a zero width or height can fail only because
    // of the picture size.
    const MapDefinition def{-60, 3120, 60, 3060, "m.bmp"};
    EXPECT_FALSE(MapFrame::of({-60, 3120, -60, 3060, ""}, 240, 120)); // one longitude
    EXPECT_FALSE(MapFrame::of({-60, 3120, 60, 3120, ""}, 240, 120));  // one latitude
    EXPECT_FALSE(MapFrame::of({}, 240, 120));                         // nothing read
    EXPECT_FALSE(MapFrame::of(def, 0, 120));
    EXPECT_FALSE(MapFrame::of(def, 240, 0));
    // An infinite corner differs from the other one, so a test for equal corners alone would let
    // it through.
    EXPECT_FALSE(MapFrame::of({-std::numeric_limits<float>::infinity(), 0, 60, 60, ""}, 240, 120));
}

} // namespace

namespace {

TEST(DemoMap, IsAUsableMapOfTheDemoArea)
{
    Installation demo;
    // Only the settings file goes to a temporary folder; the map itself is read from the source
    // tree, whose path the build must supply as a string literal for it to join with the rest.
    demo.name(QStringLiteral(KESTRIN_SOURCE_DIR "/demo/uiview"));
    const auto map = findMap(demo.ctx.errorLog, demo.store, "uk5.inf");
    ASSERT_TRUE(map.has_value());
    // The frame needs the size of a real picture, so the path must lead to an existing file and
    // not to a folder.
    EXPECT_TRUE(QFileInfo(map->picture).isFile());
    // The demo station, 51.30.00N 0.10.00W, lies inside.
    EXPECT_LT(map->definition.sTX, -10);
    EXPECT_GT(map->definition.sBX, -10);
    // 51 * 60 + 30 = 3090 minutes north, so the top edge must be above this value and the bottom
    // edge below it.
    EXPECT_GT(map->definition.sTY, 3090);
    EXPECT_LT(map->definition.sBY, 3090);
}

} // namespace
