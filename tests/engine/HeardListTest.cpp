// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/HeardList.h"

#include "base/Text.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>

using namespace kestrin;

namespace {

// Checks how the repeater's heard list decides that a packet is a duplicate and what it remembers
// of each station. Tests feed packets through record() and isDup() and move the fixture's clock,
// because ages come from it and not from real time. The first groups fix single rules: the time
// window, the key, the choice of frame slot, the cap and the removal of quiet stations. The last
// test drives the real list and LinearHeardList, a simple model of the same rules, with one random
// sequence and compares them after each frame.
Packet frame(const std::string& from, const std::string& to, const std::string& via, const std::string& data)
{
    Packet p;
    p.From = from;
    p.To = to;
    p.Via = via;
    p.Data = data;
    return p;
}

// GoogleTest builds a new object for each test, so each starts with an empty list and its own
// clock and settings.
class HeardListTest : public ::testing::Test, protected test::EngineFixture {
protected:
    // The ages in the tests are chosen around this window of 9 seconds; a test that needs another
    // one sets Dupe itself before it records.
    HeardListTest() { ctx.settings.Dupe = 9; }

    // The key is built from the untrimmed sender, the destination and the text, without the via,
    // so the same frame heard over another path gives the same key.
    void record(const Packet& p) { ctx.repeater.UpdateHeardList(p, p.From, p.From + p.To + p.Data); }
    // Takes the packet by value because bCheckDup writes its Message; the copy lets callers pass
    // temporaries and shared test parameters.
    bool isDup(Packet p) { return ctx.repeater.bCheckDup(p); }
    const HeardEntry& entry(size_t i) const { return ctx.repeater.heard().entries().at(i); }
};

TEST_F(HeardListTest, FirstFrameIsNeverADuplicateAndCreatesOneEntry)
{
    Packet p = frame("STNA", "APRS", "WIDE2-2", "hello");
    // A leftover text shows that the check clears Message when it finds no duplicate, and does not
    // just leave it alone.
    p.Message = "stale";
    EXPECT_FALSE(ctx.repeater.bCheckDup(p));
    EXPECT_EQ(p.Message, "");

    record(p);
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_FALSE(ctx.repeater.heard().isEmpty());
    EXPECT_EQ(entry(0).Station, "STNA");
    EXPECT_EQ(entry(0).Key, "STNAAPRShello");
    EXPECT_EQ(entry(0).LastHeard, ctx.clock.now().toSecsSinceEpoch());
    EXPECT_EQ(entry(0).Frames[0].Via, "WIDE2-2");
    EXPECT_EQ(entry(0).Frames[0].Data, "hello");
}

TEST_F(HeardListTest, DuplicateCheckDoesNotChangeTheList)
{
    record(frame("STNA", "APRS", "", "x"));
    Packet p = frame("STNA", "APRS", "", "x");
    EXPECT_TRUE(ctx.repeater.bCheckDup(p));
    EXPECT_EQ(p.Message, "Dup Failed");
    EXPECT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_EQ(entry(0).Frames.size(), 1u);
}

// Seconds since the station was last recorded, and whether the same frame is a duplicate.
struct AgeCase {
    int seconds;
    bool duplicate;
};

// Negative ages stand for a clock that was set back after the frame: the distance counts in both
// directions, so -9 is still inside the window and -10 is outside, just like 9 and 10.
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

// Both times are cut to whole seconds before they are subtracted. Counted from a start on a whole
// second, the frame at 0.9 s counts as second 0 and the check at 10.1 s as second 10, so the age
// is 10 and outside the window of 9, although only 9.2 s pass between them.
TEST_F(HeardListTest, AgeCountsWholeSeconds)
{
    clock.time = clock.time.addMSecs(900);
    record(frame("STNA", "APRS", "", "x"));
    clock.time = clock.time.addMSecs(9200); // 10.1 s later, 10 second boundaries crossed
    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "x")));
}

struct KeyCase {
    // Becomes part of the test's name, so it must be unique within its suite and hold only
    // characters GoogleTest accepts there: letters, digits and underscores.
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

// At the check the entry of STNA is 35 s old and that of STNAB 5 s, both under the key STNABXd. A
// search that stopped at the first entry with the key would meet the stale one and miss the
// duplicate.
TEST_F(HeardListTest, ScanGoesPastAStaleEntryWithTheSameKey)
{
    record(frame("STNA", "BX", "", "d")); // key STNABXd
    clock.advance(30);
    record(frame("STNAB", "X", "", "d")); // same key, another station
    clock.advance(5);
    EXPECT_TRUE(isDup(frame("STNA", "BX", "", "d")));
}

// A station holds one key and one time, however many frames it keeps. The second frame overwrites
// both at 5 s, so at 13 s only its key is left to match.
TEST_F(HeardListTest, NewestFrameOfAStationReplacesItsKeyAndTime)
{
    record(frame("STNA", "APRS", "", "first"));
    clock.advance(5);
    record(frame("STNA", "APRS", "", "second"));
    clock.advance(8);

    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "first")));
    EXPECT_TRUE(isDup(frame("STNA", "APRS", "", "second"))); // 8 s after the latest frame
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_EQ(entry(0).Key, "STNAAPRSsecond");
}

// The third sender differs from the first only by blanks, so it adds a frame to entry 0 and leaves
// the order of the stations as it was. Blanks are ignored for the station only; in the duplicate
// key they count.
TEST_F(HeardListTest, StationsAreMatchedWithoutSurroundingBlanks)
{
    record(frame("STNA", "APRS", "", "a"));
    record(frame("STNB", "APRS", "", "b"));
    record(frame(" STNA ", "APRS", "", "c"));
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 2u);
    EXPECT_EQ(entry(0).Station, "STNA");
    EXPECT_EQ(entry(0).Frames[1].Data, "c");
    EXPECT_EQ(entry(1).Station, "STNB");
}

TEST_F(HeardListTest, EmptyFlagHidesAndThenReplacesOldEntries)
{
    record(frame("STNA", "APRS", "", "x"));
    // Forgetting must take effect at once for the duplicate check, while the next record starts
    // the list afresh. A size of 1 afterwards shows that STNA did not come back beside STNB.
    ctx.repeater.forgetHeard(); // the status window was created again
    EXPECT_FALSE(isDup(frame("STNA", "APRS", "", "x")));
    record(frame("STNB", "APRS", "", "y"));
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_EQ(entry(0).Station, "STNB");
}

// All twelve frames share a via but differ in text, so none refreshes a slot. Frames 0 to 10 fill
// the eleven slots; frame 11 finds none free and takes slot 0, whose frame is the oldest.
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

// A slot in use before the frame arrives, recorded age seconds earlier.
struct Slot {
    std::string via, data;
    int age = 0;
};

struct SlotCase {
    const char* name;
    std::vector<Slot> before;
    std::string via, data;
    // Index of the slot the new frame must land in. It can be at most before.size(), which means a
    // slot is added; a larger value would make the comparison loop read past the old slots.
    size_t written;
};

class SlotChoice : public HeardListTest, public ::testing::WithParamInterface<SlotCase> {};

// Builds the slots through the real record path, copies them, records one more frame and compares
// slot by slot. A case must list slots that record() would itself fill one after another: a text
// repeated over a matching via would refresh a slot instead, and the size check before the last
// record would stop the test.
TEST_P(SlotChoice, WritesTheExpectedSlotOnly)
{
    const SlotCase& c = GetParam();
    const QDateTime now = clock.time;
    // Recorded in slot order, each at its own age: every one takes the next free slot.
    for (const Slot& slot : c.before) {
        // Ages need not fall from slot to slot, so the clock may move backwards here; it is set to
        // now again before the frame under test.
        clock.time = now.addSecs(-slot.age);
        record(frame("STNA", "APRS", slot.via, slot.data));
    }
    ASSERT_EQ(ctx.repeater.heard().entries().size(), c.before.empty() ? 0u : 1u);
    // A copy, not a reference, since the next record changes the entry's frames in place.
    const std::vector<HeardFrame> before = c.before.empty() ? std::vector<HeardFrame>() : entry(0).Frames;
    ASSERT_EQ(before.size(), c.before.size());
    clock.time = now;

    record(frame("STNA", "APRS", c.via, c.data));

    const auto& after = entry(0).Frames;
    ASSERT_EQ(after.size(), std::max(before.size(), c.written + 1));
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == c.written) {
            EXPECT_EQ(after[i].Via, c.via);
            EXPECT_EQ(after[i].Data, c.data);
            EXPECT_EQ(after[i].Heard, now.toSecsSinceEpoch());
        } else {
            EXPECT_EQ(after[i].Via, before[i].Via);
            EXPECT_EQ(after[i].Data, before[i].Data);
            EXPECT_EQ(after[i].Heard, before[i].Heard);
        }
    }
}

// Slot i gets via Vi, text Di and an age of 20 - i, so 20 down to 10, except the chosen one at 50.
// With oldest = 4, slot 0 would be next in age, so a choice by position instead of time would be
// noticed.
std::vector<Slot> fullSlots(size_t oldest)
{
    std::vector<Slot> result;
    for (int i = 0; i < 11; ++i)
        result.push_back({"V" + std::to_string(i), "D" + std::to_string(i), i == int(oldest) ? 50 : 20 - i});
    return result;
}

// Equal times in all eleven slots leave only the index to decide which one is overwritten.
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

// The list as a plain linear scan over eleven fixed slots, to hold the indexed one against.
class LinearHeardList {
public:
    struct Slot {
        std::string via, data;
        qint64 heard = 0;
        // Needed beside the texts because a frame heard directly has an empty via, just like a
        // slot never written.
        bool used = false;
    };
    struct Entry {
        std::string station, key;
        qint64 lastHeard = 0;
        std::array<Slot, 11> kept;
    };

    // Kept apart from entries.empty(): setting it hides the old entries from isDup() at once, but
    // they stay in the vector until the next record() clears them.
    bool empty = true;
    std::vector<Entry> entries;
    // Time of the last sweep, not of the last frame. It is set when a list is started, so the
    // first sweep comes a full period later.
    qint64 sweptAt = 0;

    // An entry with the right key but outside the window does not end the loop, since stations
    // with different names can share a key. The bound is inclusive and holds for clocks set back
    // too.
    bool isDup(const std::string& key, qint64 now, int dupe) const
    {
        if (empty)
            return false;
        for (const Entry& e : entries) {
            if (e.key == key && std::llabs(e.lastHeard - now) <= dupe)
                return true;
        }
        return false;
    }

    // The order of the steps matters: clear a forgotten list, sweep, then look up the station. A
    // station that returns after too long a silence is thus removed first and added again at the
    // end with no old frames. There is no cap on stations here, so the model fits the real list
    // only while the stations are few.
    void record(const std::string& from, const std::string& key, const std::string& via, const std::string& data,
                qint64 now, int dupe)
    {
        const std::string station = trimBlanks(from);
        Entry* entry = nullptr;
        if (empty) {
            empty = false;
            entries.clear();
            sweptAt = now;
        }
        if (std::llabs(now - sweptAt) >= HeardSweepSeconds) {
            sweptAt = now;
            // The longer of the two limits applies, so a station whose last frame could still
            // match as a duplicate is not removed.
            std::erase_if(entries, [&](const Entry& e) {
                return std::llabs(e.lastHeard - now) > std::max<qint64>(HeardKeptSeconds, dupe);
            });
        }
        for (Entry& e : entries) {
            if (trimBlanks(e.station) == station) {
                entry = &e;
                break;
            }
        }
        if (!entry) {
            // The pointer into the vector stays valid because nothing is added or erased after
            // this point in the call.
            entry = &entries.emplace_back();
            entry->station = station;
        }
        entry->key = key;
        entry->lastHeard = now;

        auto& kept = entry->kept;
        // Stays 0 if no slot matches, which counts below: a full set without the via still
        // refreshes slot 0 when its text is the same.
        size_t s = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            // Ends the search at a free slot and also at a used one with an empty via, so slots
            // behind a direct frame are not reached. With slots X/A, empty/C and X/B, a new X/B
            // stops at slot 1 and is stored again in slot 3.
            if (kept[i].via.empty()) {
                s = i;
                break;
            }
            if (kept[i].via == via) {
                // Remembers the match but goes on, because a later slot may hold the same via with
                // the same text. If none does, the last match is left in s.
                s = i;
                if (kept[i].data == data)
                    break;
            }
        }
        // With the same text slot s is refreshed. Otherwise the frame goes to the first free slot,
        // or to the oldest when all eleven are used.
        if (kept[s].data != data) {
            s = 0;
            while (s < kept.size() && kept[s].used)
                ++s;
            if (s == kept.size()) {
                s = 0;
                for (size_t i = 1; i < kept.size(); ++i) {
                    // The strict comparison gives a tie to the lowest index.
                    if (kept[i].heard < kept[s].heard)
                        s = i;
                }
            }
        }
        kept[s] = {via, data, now, true};
    }
};

// Compares one station's entry in full. It returns void because ASSERT_EQ needs that, and a failed
// assertion leaves only this helper, so the caller has to check for failures itself.
void expectSameEntry(const LinearHeardList::Entry& expected, const HeardEntry& actual)
{
    EXPECT_EQ(actual.Station, expected.station);
    EXPECT_EQ(actual.Key, expected.key);
    EXPECT_EQ(actual.LastHeard, expected.lastHeard);
    size_t used = 0;
    // The model fills its slots from the front without gaps, so the first unused one gives the
    // count. The real list stores just the used frames, and the size check keeps the loop below
    // inside them.
    while (used < expected.kept.size() && expected.kept[used].used)
        ++used;
    ASSERT_EQ(actual.Frames.size(), used) << expected.station;
    for (size_t i = 0; i < used; ++i) {
        EXPECT_EQ(actual.Frames[i].Via, expected.kept[i].via) << expected.station << " slot " << i;
        EXPECT_EQ(actual.Frames[i].Data, expected.kept[i].data) << expected.station << " slot " << i;
        EXPECT_EQ(actual.Frames[i].Heard, expected.kept[i].heard) << expected.station << " slot " << i;
    }
}

// Past its cap the list drops the stations heard least recently, never one heard
// within the duplicate window, and the ones kept stay in the order first heard.
struct CapCase {
    const char* name;
    int stations;
    int secondsApart; // between two new stations
};

class HeardCap : public HeardListTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(HeardCap, DropsOnlyStationsOutsideTheWindow)
{
    const CapCase& c = GetParam();
    const auto station = [](int n) { return frame("ST" + std::to_string(n), "APRS", "WIDE2-2", "beacon"); };
    for (int n = 0; n < c.stations; ++n) {
        record(station(n));
        if (n % 100 == 0)
            record(station(0)); // heard again and again: it stays, in its place
        clock.advance(c.secondsApart);
    }
    const auto& entries = ctx.repeater.heard().entries();
    // Number of newest stations that must still be known: 9 / 1 = 9 when they come a second apart,
    // and all of them when no time passes. In that case the window may push the list above
    // HeardStations.
    const int window = c.secondsApart ? ctx.settings.Dupe / c.secondsApart : c.stations;
    EXPECT_LE(entries.size(), std::max<size_t>(HeardStations, static_cast<size_t>(window)));
    EXPECT_EQ(entries.front().Station, "ST0");
    // The first entry is left out because ST0 is heard again every hundred stations and keeps its
    // place with a newer time. The others are heard once each, so the order first heard is also
    // the order of their times.
    EXPECT_TRUE(std::is_sorted(entries.begin() + 1, entries.end(), [](const HeardEntry& a, const HeardEntry& b) {
        return a.LastHeard < b.LastHeard;
    }));
    // Takes back the loop's last step, so the clock stands at the last frame again and the nine
    // stations checked in a one-second flood are 0 to 8 s old.
    clock.advance(-c.secondsApart);
    for (int n = std::max(0, c.stations - window); n < c.stations; ++n)
        ASSERT_TRUE(isDup(station(n))) << n;
}

INSTANTIATE_TEST_SUITE_P(Floods, HeardCap,
                         ::testing::Values(CapCase{"SecondApart", 20000, 1},
                                           CapCase{"AllWithinTheWindow", 6000, 0},
                                           CapCase{"BelowTheCap", 3000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A station not heard for an hour, or for the duplicate window when that is longer, leaves the
// list at the next record a sweep period on; the others stay in their order.
struct UnheardCase {
    const char* name;
    int dupe;
    int silence; // seconds from the quiet station's frame to the next frame heard
    bool kept;
};

class Unheard : public HeardListTest, public ::testing::WithParamInterface<UnheardCase> {};

TEST_P(Unheard, LeavesAfterTheHourOrTheLongerWindow)
{
    const UnheardCase& c = GetParam();
    ctx.settings.Dupe = static_cast<int16_t>(c.dupe);
    record(frame("QUIET", "APRS", "WIDE2-2", "beacon"));
    record(frame("LATER", "APRS", "WIDE2-2", "beacon"));
    clock.advance(c.silence);
    // LATER has been silent as long as QUIET when this frame arrives. Whether it is kept or
    // removed and added again, it stands before NEW, so the expected lists differ only in QUIET.
    record(frame("LATER", "APRS", "WIDE2-2", "again"));
    record(frame("NEW", "APRS", "WIDE2-2", "beacon"));
    std::vector<std::string> stations;
    for (const HeardEntry& e : ctx.repeater.heard().entries())
        stations.push_back(e.Station);
    const std::vector<std::string> expected =
        c.kept ? std::vector<std::string>{"QUIET", "LATER", "NEW"} : std::vector<std::string>{"LATER", "NEW"};
    EXPECT_EQ(stations, expected);
    // The index follows the drop: the kept stations are still found, as copies and as stations.
    EXPECT_TRUE(isDup(frame("LATER", "APRS", "X", "again")));
    EXPECT_TRUE(isDup(frame("NEW", "APRS", "X", "beacon")));
    // Being kept is not enough to be a duplicate: after exactly an hour with a window of 30 s
    // QUIET is still listed, but its frame is too old to match.
    EXPECT_EQ(isDup(frame("QUIET", "APRS", "X", "beacon")), c.kept && std::abs(c.silence) <= c.dupe);
    record(frame("NEW", "APRS", "WIDE2-1", "beacon"));
    // The same text over another via takes a second slot, which shows that the frame reached the
    // existing entry of NEW.
    EXPECT_EQ(ctx.repeater.heard().entries().back().Frames.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Silences, Unheard,
    ::testing::Values(UnheardCase{"AnHour", 30, static_cast<int>(HeardKeptSeconds), true},
                      UnheardCase{"PastTheHour", 30, static_cast<int>(HeardKeptSeconds) + 1, false},
                      UnheardCase{"PastTheHourWithinALongerWindow", 7200, static_cast<int>(HeardKeptSeconds) + 1, true},
                      UnheardCase{"PastALongerWindow", 7200, 7201, false},
                      UnheardCase{"ClockSetBackAnHour", 30, -static_cast<int>(HeardKeptSeconds) - 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeardListTest, IndexGivesTheLinearScansAnswers)
{
    // Few texts, so that repeats, shared keys, full slot sets and stale keys all happen often.
    std::vector<std::string> froms = {"STNA", " STNA", "STNA ", "STNAB", "A", "AB"};
    for (int n = 0; n < 200; ++n)
        froms.push_back("QQ" + std::to_string(n) + "AB-" + std::to_string(n % 16));
    const std::vector<std::string> tos = {"APRS", "BC", "C", "PRS", "APDW16"};
    const std::vector<std::string> vias = {"", "WIDE2-2", "QQ9XY*,WIDE2-1", "WIDE1-1,WIDE2-2", "X"};
    const std::vector<std::string> datas = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
    // The steps add up to 56 over 13 values, so the clock gains about 4 s a frame on average,
    // while the negative ones let it run backwards at times. The values 9 to 11 fall around the
    // smallest window.
    const std::vector<int> steps = {0, 0, 1, 1, 2, 3, 5, 9, 10, 11, 30, -4, -12};
    std::vector<Packet> recent;
    // A fixed seed gives the same sequence on each run of a build, so the n shown by SCOPED_TRACE
    // leads back to the failing frame.
    std::mt19937 random(20261221);
    auto pick = [&random](const auto& from) { return from[random() % from.size()]; };

    LinearHeardList oracle;
    int duplicates = 0;
    for (int n = 0; n < 30000; ++n) {
        SCOPED_TRACE(n);
        clock.advance(pick(steps));
        // The window moves between 9 and 20 s during the run, for frames already recorded as well.
        if (random() % 500 == 0)
            ctx.settings.Dupe = static_cast<int16_t>(9 + random() % 12);
        if (n % 3000 == 2999) // a quiet hour, about: some stations leave, some stay
            clock.advance(static_cast<int>(HeardKeptSeconds) - 30 * (n / 3000 % 3));
        if (random() % 4000 == 0) { // the status window was created again
            oracle.empty = true;
            ctx.repeater.forgetHeard();
        }

        // Half the frames are copies of a recent one, as other digipeaters repeat it.
        Packet p = recent.empty() || random() % 2 ? frame(pick(froms), pick(tos), pick(vias), pick(datas))
                                                  : pick(recent);
        // The via is chosen anew for copies too: the key stays equal while the slot search meets
        // different paths.
        p.Via = pick(vias);
        recent.push_back(p);
        if (recent.size() > 40)
            recent.erase(recent.begin());
        const std::string key = p.From + p.To + p.Data;
        const qint64 now = clock.time.toSecsSinceEpoch();
        // Both lists are asked before either records the frame; the other way round each frame
        // would be a duplicate of itself.
        const bool duplicate = oracle.isDup(key, now, ctx.settings.Dupe);
        ASSERT_EQ(ctx.repeater.bCheckDup(p), duplicate);
        duplicates += duplicate;

        ctx.repeater.UpdateHeardList(p, p.From, key);
        oracle.record(p.From, key, p.Via, p.Data, now, ctx.settings.Dupe);
        const std::string station = trimBlanks(p.From);
        const auto expected = std::find_if(oracle.entries.begin(), oracle.entries.end(),
                                           [&](const auto& e) { return e.station == station; });
        const auto actual = std::find_if(ctx.repeater.heard().entries().begin(), ctx.repeater.heard().entries().end(),
                                         [&](const HeardEntry& e) { return e.Station == station; });
        ASSERT_NE(actual, ctx.repeater.heard().entries().end());
        // Comparing positions checks that both lists keep the stations in the same order after
        // sweeps.
        ASSERT_EQ(actual - ctx.repeater.heard().entries().begin(), expected - oracle.entries.begin());
        expectSameEntry(*expected, *actual);
        // Stops at the first difference, since the two lists would drift apart from there and
        // repeat the failure for the remaining frames.
        if (HasFailure())
            return;
    }
    EXPECT_GT(duplicates, 3000) << "the sequence holds too few duplicates to test the key index";
    // The loop compares only the station just recorded, so a station wrongly kept, lost or changed
    // elsewhere in the list is found here.
    ASSERT_EQ(ctx.repeater.heard().entries().size(), oracle.entries.size());
    for (size_t i = 0; i < oracle.entries.size(); ++i)
        expectSameEntry(oracle.entries[i], ctx.repeater.heard().entries()[i]);
}

} // namespace
