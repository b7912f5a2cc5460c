#include "engine/HeardList.h"

#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

Packet frame(const std::string& from, const std::string& to, const std::string& via, const std::string& data)
{
    Packet p;
    p.From = from;
    p.To = to;
    p.Via = via;
    p.Data = data;
    return p;
}

class HeardListTest : public ::testing::Test, protected test::ContextFixture {
protected:
    HeardListTest() { ctx.settings.Dupe = 9; }

    void record(const Packet& p) { UpdateHeardList(ctx, p, p.From, p.From + p.To + p.Data); }
    bool isDup(Packet p) { return bCheckDup(ctx, p); }
    const HeardEntry& entry(size_t i) const { return ctx.heard.entries.at(i); }
};

TEST_F(HeardListTest, FirstFrameIsNeverADuplicateAndCreatesOneEntry)
{
    Packet p = frame("STNA", "APRS", "WIDE2-2", "hello");
    p.Message = "stale";
    EXPECT_FALSE(bCheckDup(ctx, p));
    EXPECT_EQ(p.Message, "");

    record(p);
    ASSERT_EQ(ctx.heard.entries.size(), 1u);
    EXPECT_FALSE(ctx.heard.HeardListEmpty);
    EXPECT_EQ(entry(0).Station, "STNA");
    EXPECT_EQ(entry(0).Key, "STNAAPRShello");
    EXPECT_EQ(entry(0).LastHeard, ctx.clock.now());
    EXPECT_EQ(entry(0).Frames[0].Via, "WIDE2-2");
    EXPECT_EQ(entry(0).Frames[0].Data, "hello");
}

TEST_F(HeardListTest, DuplicateCheckDoesNotChangeTheList)
{
    record(frame("STNA", "APRS", "", "x"));
    Packet p = frame("STNA", "APRS", "", "x");
    EXPECT_TRUE(bCheckDup(ctx, p));
    EXPECT_EQ(p.Message, "Dup Failed");
    EXPECT_EQ(ctx.heard.entries.size(), 1u);
    EXPECT_FALSE(entry(0).Frames[1].Heard.isValid());
}

// Seconds since the station was last recorded, and whether the same frame is a duplicate.
struct AgeCase {
    int seconds;
    bool duplicate;
};

class DuplicateWindow : public HeardListTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(DuplicateWindow, BoundIsInclusive)
{
    record(frame("STNA", "APRS", "WIDE2-2", "hello"));
    clock.advance(GetParam().seconds);
    // Another path: the via takes no part in the test.
    EXPECT_EQ(isDup(frame("STNA", "APRS", "STNB*,WIDE2-1", "hello")), GetParam().duplicate);
}

INSTANTIATE_TEST_SUITE_P(Ages, DuplicateWindow,
                         ::testing::Values(AgeCase{0, true}, AgeCase{9, true}, AgeCase{10, false},
                                           AgeCase{60, false}, AgeCase{-9, true}, AgeCase{-10, false}));

TEST_F(HeardListTest, AgeCountsWholeSeconds)
{
    clock.time = clock.time.addMSecs(900);
    record(frame("STNA", "APRS", "", "x"));
    clock.time = clock.time.addMSecs(9200); // 10.1 s later, 10 second boundaries crossed
    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "x")));
}

struct KeyCase {
    const char* name;
    Packet probe;
    bool duplicate;
};

class DuplicateKey : public HeardListTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DuplicateKey, ComparesFromToAndDataExactly)
{
    record(frame("STNA", "APRS", "WIDE2-2", "hello"));
    EXPECT_EQ(isDup(GetParam().probe), GetParam().duplicate);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DuplicateKey,
    ::testing::Values(KeyCase{"Same", frame("STNA", "APRS", "", "hello"), true},
                      KeyCase{"OtherTo", frame("STNA", "APZZ", "", "hello"), false},
                      KeyCase{"OtherData", frame("STNA", "APRS", "", "hello!"), false},
                      KeyCase{"LowerCase", frame("STNA", "APRS", "", "HELLO"), false},
                      KeyCase{"BlankInFrom", frame("STNA ", "APRS", "", "hello"), false},
                      // The key has no separators, so this is the same text.
                      KeyCase{"ShiftedBoundary", frame("STNAA", "PRS", "", "hello"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeardListTest, ScanGoesPastAStaleEntryWithTheSameKey)
{
    record(frame("STNA", "BX", "", "d")); // key STNABXd
    clock.advance(30);
    record(frame("STNAB", "X", "", "d")); // same key, another station
    clock.advance(5);
    EXPECT_TRUE(isDup(frame("STNA", "BX", "", "d")));
}

TEST_F(HeardListTest, NewestFrameOfAStationReplacesItsKeyAndTime)
{
    record(frame("STNA", "APRS", "", "first"));
    clock.advance(5);
    record(frame("STNA", "APRS", "", "second"));
    clock.advance(8);

    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "first")));
    EXPECT_TRUE(isDup(frame("STNA", "APRS", "", "second"))); // 8 s after the latest frame
    ASSERT_EQ(ctx.heard.entries.size(), 1u);
    EXPECT_EQ(entry(0).Key, "STNAAPRSsecond");
}

TEST_F(HeardListTest, StationsAreMatchedWithoutSurroundingBlanks)
{
    record(frame("STNA", "APRS", "", "a"));
    record(frame("STNB", "APRS", "", "b"));
    record(frame(" STNA ", "APRS", "", "c"));
    ASSERT_EQ(ctx.heard.entries.size(), 2u);
    EXPECT_EQ(entry(0).Station, "STNA");
    EXPECT_EQ(entry(0).Frames[1].Data, "c");
    EXPECT_EQ(entry(1).Station, "STNB");
}

TEST_F(HeardListTest, EmptyFlagHidesAndThenReplacesOldEntries)
{
    record(frame("STNA", "APRS", "", "x"));
    ctx.heard.HeardListEmpty = true; // the status window was created again
    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "x")));
    record(frame("STNB", "APRS", "", "y"));
    ASSERT_EQ(ctx.heard.entries.size(), 1u);
    EXPECT_EQ(entry(0).Station, "STNB");
}

TEST_F(HeardListTest, TwelfthDistinctFrameOverwritesTheOldestSlot)
{
    for (int i = 0; i < 12; ++i) {
        record(frame("STNA", "APRS", "WIDE2-1", "frame " + std::to_string(i)));
        clock.advance(1);
    }
    const auto& frames = entry(0).Frames;
    EXPECT_EQ(frames[0].Data, "frame 11");
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].Data, "frame " + std::to_string(i));
}

// A slot as it stands before the frame arrives; age in seconds, or -1 when free.
struct Slot {
    std::string via, data;
    int age = -1;
};

struct SlotCase {
    const char* name;
    std::vector<Slot> before;
    std::string via, data;
    size_t written;
};

class SlotChoice : public HeardListTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotChoice, WritesTheExpectedSlotOnly)
{
    const SlotCase& c = GetParam();
    HeardEntry e;
    e.Station = "STNA";
    e.Key = "old";
    e.LastHeard = ctx.clock.now().addSecs(-100);
    for (size_t i = 0; i < c.before.size(); ++i) {
        e.Frames[i].Via = c.before[i].via;
        e.Frames[i].Data = c.before[i].data;
        if (c.before[i].age >= 0)
            e.Frames[i].Heard = ctx.clock.now().addSecs(-c.before[i].age);
    }
    ctx.heard.HeardListEmpty = false;
    ctx.heard.entries = {e};

    record(frame("STNA", "APRS", c.via, c.data));

    const auto& after = entry(0).Frames;
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == c.written) {
            EXPECT_EQ(after[i].Via, c.via);
            EXPECT_EQ(after[i].Data, c.data);
            EXPECT_EQ(after[i].Heard, ctx.clock.now());
        } else {
            EXPECT_EQ(after[i].Via, e.Frames[i].Via);
            EXPECT_EQ(after[i].Data, e.Frames[i].Data);
            EXPECT_EQ(after[i].Heard, e.Frames[i].Heard);
        }
    }
}

std::vector<Slot> fullSlots(size_t oldest)
{
    std::vector<Slot> result;
    for (int i = 0; i < 11; ++i)
        result.push_back({"V" + std::to_string(i), "D" + std::to_string(i), i == int(oldest) ? 50 : 20 - i});
    return result;
}

std::vector<Slot> sameAgeSlots()
{
    std::vector<Slot> result;
    for (int i = 0; i < 11; ++i)
        result.push_back({"V" + std::to_string(i), "D" + std::to_string(i), 30});
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotChoice,
    ::testing::Values(
        SlotCase{"AllFree", {}, "WIDE2-2", "A", 0},
        SlotCase{"DirectRepeatRefreshesSlot0", {{"", "A", 5}}, "", "A", 0},
        // Slot 0 ends every search for a direct frame, so B is stored again.
        SlotCase{"DirectOtherTextGoesToNextFree", {{"", "A", 5}, {"", "B", 4}}, "", "B", 2},
        SlotCase{"EmptyViaSlotEndsTheSearch", {{"", "A", 5}, {"X", "B", 4}}, "X", "B", 2},
        SlotCase{"MatchingSlotIsRefreshed", {{"X", "A", 5}, {"X", "B", 4}}, "X", "B", 1},
        SlotCase{"MatchAfterEmptyViaSlotIsNotFound", {{"X", "A", 5}, {"", "C", 4}, {"X", "B", 3}}, "X", "B", 3},
        SlotCase{"SameViaOtherDataTakesAFreeSlot", {{"X", "A", 5}, {"Y", "B", 4}}, "Y", "A", 2},
        SlotCase{"FullGoesToOldest", fullSlots(4), "Z", "Q", 4},
        SlotCase{"FullOldestTieTakesLowestIndex", sameAgeSlots(), "Z", "Q", 0},
        // Nothing found leaves slot 0 as the search result, and its text matches.
        SlotCase{"FullNoViaMatchButSlot0DataMatches", fullSlots(4), "Z", "D0", 0},
        SlotCase{"FullViaAndDataMatch", fullSlots(4), "V7", "D7", 7}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
