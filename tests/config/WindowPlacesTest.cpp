// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WindowPlaces.h"

#include "config/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

// Checks how a window's place is read from text and written back, whether a remembered place can
// still be reached on the given screens, where a window goes beside an anchor, and that places
// last through a save to the settings file. The first three run as tables of named cases, each
// with one shared test body. The last works on a real ini file in a temporary folder: it reads
// through a SettingsStore, changes and commits it, then compares the file's bytes and what a
// second store reads.
struct TextCase {
    const char* name;
    std::string text;
    std::optional<WindowPlace> place;
};

class WindowPlaceTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(WindowPlaceTexts, ReadAndWrittenBack)
{
    EXPECT_EQ(windowPlaceOf(GetParam().text), GetParam().place);
    // The round trip starts from the place, not from the text, so a text with stray blanks need
    // not come back character for character.
    if (GetParam().place) {
        EXPECT_EQ(windowPlaceOf(windowPlaceText(*GetParam().place)), GetParam().place);
    }
}

// Negative positions have to be accepted, since a screen left of or above the first one has them,
// while a width of 0 is refused just like malformed text.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlaceTexts,
    ::testing::Values(TextCase{"Normal", "10,20,800,600", WindowPlace{QRect(10, 20, 800, 600), false}},
                      TextCase{"Maximised", "0,0,1066,666,max", WindowPlace{QRect(0, 0, 1066, 666), true}},
                      TextCase{"LeftOfTheFirstScreen", "-1600,-5,800,600", WindowPlace{QRect(-1600, -5, 800, 600)}},
                      TextCase{"BlanksAsAHandEditLeavesThem", " 10, 20 ,800,600", WindowPlace{QRect(10, 20, 800, 600)}},
                      TextCase{"ThreeNumbers", "10,20,800", std::nullopt},
                      TextCase{"NotANumber", "10,20,wide,600", std::nullopt},
                      TextCase{"UnknownMark", "10,20,800,600,min", std::nullopt},
                      TextCase{"NoSize", "10,20,0,600", std::nullopt}, TextCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReachCase {
    const char* name;
    QRect rect;
    bool reachable;
};

class Reachable : public ::testing::TestWithParam<ReachCase> {};

// Two screens side by side, the second lower and smaller.
TEST_P(Reachable, OnlyWithItsTopOnAScreen)
{
    // The second screen covers x 1600 to 2623 and y 200 to 967. The strip above it, y 0 to 199,
    // belongs to no screen, so a window at (1700, 0) that is 150 high lies wholly outside.
    const std::vector<QRect> screens{QRect(0, 0, 1600, 1000), QRect(1600, 200, 1024, 768)};
    EXPECT_EQ(reachableOn(GetParam().rect, screens), GetParam().reachable);
}

// At x -790 a window 800 wide shows just 10 columns, 0 to 9, which is too little to count as
// reachable. At y -300 half of its body is visible, but its top is not.
INSTANTIATE_TEST_SUITE_P(
    Table, Reachable,
    ::testing::Values(ReachCase{"Inside", QRect(100, 100, 800, 600), true},
                      ReachCase{"OnTheSecondScreen", QRect(1700, 300, 800, 600), true},
                      ReachCase{"ReachingPastTheRightEdge", QRect(1500, 100, 800, 600), true},
                      ReachCase{"OnlyASlipOnTheLeft", QRect(-790, 100, 800, 600), false},
                      ReachCase{"TopAboveTheScreens", QRect(100, -300, 800, 600), false},
                      ReachCase{"WhereAThirdScreenWas", QRect(2700, 100, 800, 600), false},
                      ReachCase{"AboveTheLowerSecondScreen", QRect(1700, 0, 800, 150), false},
                      ReachCase{"BelowAll", QRect(100, 1100, 800, 600), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BesideCase {
    const char* name;
    QRect anchor;
    QPoint at;
};

class Beside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(Beside, OpensClearOfTheAnchorWhereTheScreenHasRoom)
{
    const QRect screen(0, 0, 1600, 1000);
    EXPECT_EQ(besideRect(QSize(500, 300), GetParam().anchor, screen), QRect(GetParam().at, QSize(500, 300)));
}

// Right needs 1000 + 500 <= 1600. With the anchor ending at 1500 that fails, so the left is tried:
// 600 - 500 = 100. The centred anchor of 1066 x 666 would lose 233 x 133 in whichever corner the
// window went, and the lower right one is expected. In the last case the top moves up from 900 to
// 700, so that 300 rows still fit.
INSTANTIATE_TEST_SUITE_P(
    Table, Beside,
    ::testing::Values(BesideCase{"Right", QRect(100, 100, 900, 600), QPoint(1000, 100)},
                      BesideCase{"LeftWhenTheRightIsFull", QRect(600, 100, 900, 600), QPoint(100, 100)},
                      BesideCase{"BelowWhenBothSidesAreFull", QRect(200, 50, 1300, 600), QPoint(200, 650)},
                      BesideCase{"AboveWhenBelowIsFull", QRect(200, 400, 1300, 500), QPoint(200, 100)},
                      // Its title and menu stay free: the foot of the screen.
                      BesideCase{"OverTheFootOnAFullScreen", QRect(0, 0, 1600, 1000), QPoint(1100, 700)},
                      BesideCase{"InTheCornerThatCoversLeast", QRect(267, 167, 1066, 666), QPoint(1100, 700)},
                      BesideCase{"KeptOnTheScreenAtItsFoot", QRect(100, 900, 900, 100), QPoint(1000, 700)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacesStore, KeptInTheirOwnSectionAcrossASaveAndARead)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Kestrin.ini"));
    {
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Digi]\nCallsign=QQ1AB\n[Windows]\nfrmDupeList=5,6,300,200\n");
    }
    SettingsStore store(dir.path());
    // The key is found although its case differs from the one in the file.
    EXPECT_EQ(storedWindowPlace(store, "frmdupelist"), (WindowPlace{QRect(5, 6, 300, 200)}));
    EXPECT_EQ(storedWindowPlace(store, "frmStatistics"), std::nullopt);
    storeWindowPlace(store, "MIDForm1", {QRect(40, 30, 1066, 666), true});
    store.commit();

    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Comparing the whole file shows that the commit kept the other section, the order and the
    // case of the keys already there.
    EXPECT_EQ(ini.readAll().toStdString(),
              "[Digi]\nCallsign=QQ1AB\n[Windows]\nfrmDupeList=5,6,300,200\nMIDForm1=40,30,1066,666,max\n");
    // A second store has nothing in memory from the first, so the place can only come from the
    // file.
    SettingsStore again(dir.path());
    EXPECT_EQ(storedWindowPlace(again, "MIDForm1"), (WindowPlace{QRect(40, 30, 1066, 666), true}));
}

} // namespace
