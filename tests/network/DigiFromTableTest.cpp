// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/UpdateDigiFrom.h"

#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace kestrin;

namespace {

// Checks how the table of heard digipeaters is filled, cleared, searched and, once full, made to
// give up rows. The tests feed via paths to UpdateDigiFrom, which works on the table, settings and
// clock in the shared ctx, then read the rows back directly or through findDigiFrom. Rows fill
// from the front, so used() counts up to the first empty call, and a gap would end the count
// early. The tests advance the clock by hand, which makes the expected last-heard strings exact.
struct DigiFromTableTest : ::testing::Test, test::RecordsFixture {
    DigiFromTableTest()
    {
        ctx.settings.Callsign = "QQ0ME";
        ctx.settings.SubAlias = "QQ0ME-1";
    }
    int used() const
    {
        int n = 0;
        while (n < TableSize && !ctx.digiFrom[n].DigiFrom.empty())
            ++n;
        return n;
    }
};

// Clearing empties every entry but its last-heard time; a counter reset touches only the counts.
TEST_F(DigiFromTableTest, ClearKeepsTheLastHeardTimeAndResetOnlyTheCounts)
{
    ctx.digiFrom[3] = {"QQ2CD", true, 7, "5130.00N", "00010.00W", "2026-12-21 12:00:00", "ENABLED - ,QQ9ZZ"};
    // Work on a copy, so that the row in ctx keeps its old values and can serve as the expected
    // result once its count is set to zero.
    DigiFromTable table = ctx.digiFrom;
    resetDigiFromCounters(table);
    DigiFromEntry counted = ctx.digiFrom[3];
    counted.DigiHrdTime = 0;
    EXPECT_EQ(std::tie(table[3].DigiFrom, table[3].bDigiFrom, table[3].DigiHrdTime, table[3].DigiFromLat,
                       table[3].DigiingFrom),
              std::tie(counted.DigiFrom, counted.bDigiFrom, counted.DigiHrdTime, counted.DigiFromLat,
                       counted.DigiingFrom));

    clearDigiFromTable(table);
    EXPECT_TRUE(table[3].DigiFrom.empty() && !table[3].bDigiFrom && table[3].DigiHrdTime == 0 &&
                table[3].DigiFromLat.empty() && table[3].DigiFromLon.empty() && table[3].DigiingFrom.empty());
    EXPECT_EQ(table[3].DigiFromLast, "2026-12-21 12:00:00");
}

} // namespace

struct ViaCase {
    std::string via;
    // Empty when the path must credit nobody; the table then has to stay without a row.
    std::optional<std::string> credited;
};

class CreditCases : public DigiFromTableTest, public ::testing::WithParamInterface<ViaCase> {};

TEST_P(CreditCases, CreditsTheLastStarredRepeater)
{
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, GetParam().via, "data");
    if (!GetParam().credited) {
        EXPECT_EQ(used(), 0);
        return;
    }
    ASSERT_EQ(used(), 1);
    const DigiFromEntry& entry = ctx.digiFrom[0];
    EXPECT_EQ(entry.DigiFrom, *GetParam().credited);
    EXPECT_EQ(entry.DigiHrdTime, 1);
    EXPECT_FALSE(entry.bDigiFrom);
    EXPECT_EQ(entry.DigiFromLast, "2026-12-21 12:00:00");
    EXPECT_TRUE(entry.DigiFromLat.empty());
}

// The last starred element is credited unless it is a generic alias or this station's own Callsign
// or SubAlias; QQ0ME-2 is neither, so it counts. A WIDE element after it with one digit on each
// side cancels the credit when the digits differ: in WIDE2-1 a hop was used by a station that left
// no call. TRACE3-2, WIDE12-1 and WIDE2-X do not have that form and change nothing. Blanks around
// an element are dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, CreditCases,
    ::testing::Values(ViaCase{"QQ1AB-1*,WIDE2-2", "QQ1AB-1"},       // equal digits: passed over
                      ViaCase{"QQ1AB-1*,WIDE2-1", std::nullopt},    // repeated by a station not in the path
                      ViaCase{"QQ1AB-1*,WIDE1-2", std::nullopt},    // the digits differ either way
                      ViaCase{"QQ1AB-1*,QQ2CD*,WIDE3-3", "QQ2CD"},  // the later starred element
                      ViaCase{"QQ1AB*,TRACE3-2", "QQ1AB"}, ViaCase{"QQ1AB*,WIDE12-1", "QQ1AB"},
                      ViaCase{"QQ1AB*,WIDE2-X", "QQ1AB"}, ViaCase{" QQ1AB* , WIDE2-2 ", "QQ1AB"},
                      ViaCase{"RELAY*,WIDE2-2", std::nullopt}, ViaCase{"WIDE1-1*", std::nullopt},
                      ViaCase{"TRACE3-2*", std::nullopt}, ViaCase{"WIDE2-2", std::nullopt},
                      ViaCase{"", std::nullopt}, ViaCase{"*", std::nullopt}, ViaCase{"QQ1AB", std::nullopt},
                      ViaCase{"QQ0ME-1*,WIDE2-2", std::nullopt}, ViaCase{"QQ0ME*", std::nullopt},
                      ViaCase{"QQ0ME-2*", "QQ0ME-2"}));

TEST_F(DigiFromTableTest, CountsAgainAndKeepsTheMark)
{
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ1AB-1*", "");
    // Stands for the operator's mark. Hearing the station again must raise the count and move the
    // time on 65 seconds, but leave this alone.
    ctx.digiFrom[0].bDigiFrom = true;
    clock.advance(65);
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ1AB-1*,WIDE2-2", "");
    ASSERT_EQ(used(), 1);
    EXPECT_EQ(ctx.digiFrom[0].DigiHrdTime, 2);
    EXPECT_TRUE(ctx.digiFrom[0].bDigiFrom);
    EXPECT_EQ(ctx.digiFrom[0].DigiFromLast, "2026-12-21 12:01:05");
}

TEST_F(DigiFromTableTest, CaseAndSsidAreDistinct)
{
    // Four paths give three rows: the lower case call and the one with an SSID get their own, and
    // the last path finds row 1 again and brings its count to 2.
    for (const char* via : {"qq1ab*", "QQ1AB*", "QQ1AB-1*", "QQ1AB*"})
        UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, via, "");
    ASSERT_EQ(used(), 3);
    EXPECT_EQ(ctx.digiFrom[0].DigiFrom, "qq1ab");
    EXPECT_EQ(ctx.digiFrom[1].DigiFrom, "QQ1AB");
    EXPECT_EQ(ctx.digiFrom[1].DigiHrdTime, 2);
    EXPECT_EQ(ctx.digiFrom[2].DigiFrom, "QQ1AB-1");
}

// A full table makes room from the rows still as they were entered, the one heard
// least recently first; the operator's choices stay, and a known call is counted.
struct FullTableCase {
    const char* name;
    bool newDigisAllowed;
    int choices;             // rows 0.. set the other way by the operator before the flood
    int forged;              // distinct digipeaters heard after them, a second apart
    bool realListed;         // a real one heard after the flood gets a row
};

class FullTable : public DigiFromTableTest, public ::testing::WithParamInterface<FullTableCase> {};

TEST_P(FullTable, MakesRoomFromTheRowHeardLeastRecently)
{
    const FullTableCase& c = GetParam();
    ctx.settings.NewDigisAllowed = c.newDigisAllowed;
    for (int i = 0; i < c.choices; ++i) {
        ctx.digiFrom[i].DigiFrom = "QQ" + std::to_string(i) + "OP";
        // The opposite of the state a new row starts in. That difference is what marks the row as
        // the operator's choice and keeps it from being replaced.
        ctx.digiFrom[i].bDigiFrom = !c.newDigisAllowed;
    }
    for (int i = 0; i < c.forged; ++i) {
        // A second between calls gives each row its own last-heard time, so the order of
        // replacement is fixed.
        clock.advance(1);
        UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QX" + std::to_string(i) + "*", "");
    }
    clock.advance(1);
    // The result tells whether the call has a row afterwards; it is false when the operator's
    // choices fill the whole table.
    EXPECT_EQ(UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ1REAL*,WIDE2-2", ""), c.realListed);

    ASSERT_EQ(used(), TableSize);
    for (int i = 0; i < c.choices; ++i)
        EXPECT_EQ(ctx.digiFrom[i].DigiFrom, "QQ" + std::to_string(i) + "OP");
    DigiFromEntry* real = findDigiFrom(ctx.digiFrom, "QQ1REAL");
    ASSERT_EQ(real != nullptr, c.realListed);
    if (real) {
        EXPECT_EQ(real->bDigiFrom, c.newDigisAllowed);
        EXPECT_EQ(real->DigiHrdTime, 1);
        // The forged calls heard last are the ones kept beside it.
        const int kept = TableSize - c.choices - 1;
        // The newest calls share the table with the choices and the real station. With 101 rows,
        // 10 choices and 150 calls, 90 would be kept: QX60 to QX149 stay and QX59 is gone.
        EXPECT_EQ(findDigiFrom(ctx.digiFrom, "QX" + std::to_string(c.forged - kept - 1)), nullptr);
        EXPECT_NE(findDigiFrom(ctx.digiFrom, "QX" + std::to_string(c.forged - kept)), nullptr);
    }
    EXPECT_EQ(errorLogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Floods, FullTable,
    ::testing::Values(FullTableCase{"ForgedFlood", false, 0, 150, true},
                      FullTableCase{"TickedRowsStay", false, 10, 150, true},
                      FullTableCase{"EveryRowTicked", false, TableSize, 0, false},
                      FullTableCase{"NewDigisAllowedFlood", true, 0, 150, true},
                      FullTableCase{"UntickedRowsStayUnderNewDigisAllowed", true, 10, 150, true},
                      FullTableCase{"EveryRowUnticked", true, TableSize, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DigiFromTableTest, AFullTableCountsAKnownCallWhereItIs)
{
    // These calls are heard in the same second and fill the table. Hearing QQ100 again must find
    // its row before room is made, or another row such as QQ0 would be lost.
    for (int i = 0; i < TableSize; ++i)
        UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ" + std::to_string(i) + "*", "");
    clock.advance(10);
    EXPECT_TRUE(UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ100*", ""));
    EXPECT_EQ(ctx.digiFrom[100].DigiHrdTime, 2);
    EXPECT_EQ(ctx.digiFrom[100].DigiFromLast, "2026-12-21 12:00:10");
    EXPECT_EQ(ctx.digiFrom[0].DigiFrom, "QQ0");
}

// Under NewDigisAllowed a digipeater starts ticked when it is entered, and only then.
TEST_F(DigiFromTableTest, NewDigisAllowedTicksOnlyTheFirstEntry)
{
    // Entered by hand and left unticked, so the setting must not tick it when the call is heard
    // again.
    ctx.digiFrom[0].DigiFrom = "QQ1AB";
    ctx.settings.NewDigisAllowed = true;
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ1AB*", "");
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ2CD*,WIDE2-2", "");
    EXPECT_FALSE(ctx.digiFrom[0].bDigiFrom);
    EXPECT_EQ(ctx.digiFrom[1].DigiFrom, "QQ2CD");
    EXPECT_TRUE(ctx.digiFrom[1].bDigiFrom);
}

TEST_F(DigiFromTableTest, FindsExactCallsign)
{
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ1AB*", "");
    UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, "QQ2CD*", "");
    EXPECT_EQ(findDigiFrom(ctx.digiFrom, "QQ2CD"), &ctx.digiFrom[1]);
    EXPECT_EQ(findDigiFrom(ctx.digiFrom, "qq2cd"), nullptr);
    EXPECT_EQ(findDigiFrom(ctx.digiFrom, ""), nullptr); // not the first unused entry
}
