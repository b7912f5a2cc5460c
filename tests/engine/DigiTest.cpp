// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Repeater.h"

#include "engine/HeardList.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrin;

namespace {

// Drives the repeater's Digi with hand-built packets and checks two fields it leaves in them:
// TxVia, the rewritten path, and Message, the reason for a refusal, empty when the frame goes out.
// The tests share ctx and its clock, so a body first changes settings, regions or refused
// stations, then builds a frame, then calls Digi. Paths, Regions, Duplicates and Addressed take
// their cases from tables, while the rate limits are single tests because their result depends on
// a sequence of calls. GoogleTest constructs a new fixture object for each case, so the
// constructor's settings are the starting point every time.
class DigiTest : public ::testing::Test, protected test::EngineFixture {
protected:
    // Runs before a derived fixture's constructor and before the test body, so a case's own
    // changes win over these values.
    DigiTest()
    {
        // A reference, not a copy: the repeater works from ctx.settings, and values set on a copy
        // would never reach it.
        DigiSettings& s = ctx.settings;
        s.Callsign = "QQ0MY";
        // This name replaces a matched alias in the path, so RELAY goes out as MYDIGI*. A match on
        // the callsign keeps the callsign: QQ0MY goes out as QQ0MY*.
        s.SubAlias = "MYDIGI";
        // A comma-separated list whose entries match whole path elements with case respected: LAY
        // and relay match nothing. WIDE is listed as a plain name, so a bare WIDE becomes MYDIGI*,
        // while WIDE2-2 goes by the hop rules.
        s.Alias = "RELAY,WIDE";
        s.EnableWide = true;
        s.EnableTrace = true;
        s.Dupe = 9;
    }

    // Source, destination and data are the same on every call, so two frames differ only in their
    // path unless the test changes them. The duplicate tests depend on this.
    Packet frame(const std::string& via) const
    {
        Packet p;
        p.From = "STNA";
        p.To = "APRS";
        p.Data = "hello";
        p.Via = via;
        return p;
    }

    // Writes entry 0 each time, so a second call replaces the first station instead of adding one.
    // The false flag is what makes Digi refuse frames last repeated by that station.
    void disableDigiFrom(const std::string& call)
    {
        ctx.digiFrom[0].DigiFrom = call;
        ctx.digiFrom[0].bDigiFrom = false;
    }
};

// Judge the outcome by message, not by txVia. Some refusals expect the path unchanged in txVia,
// such as a disabled WIDE2-2, and others expect it empty, such as a path already marked MYDIGI*.
struct PathCase {
    const char* name;
    std::string via, txVia, message;
    // Changes the settings for one case on top of the fixture's. It defaults to an empty function,
    // so most rows can leave it out.
    std::function<void(DigiSettings&)> adjust = {};
};

// Table, Options and Roles all run through this one fixture and its single test body. A case name
// becomes part of the test name, so it must be unique within its table and hold only letters,
// digits and underscores.
class Paths : public DigiTest, public ::testing::WithParamInterface<PathCase> {};

// Where MaxHops applies, the unused hops of the whole path are summed: WIDE2-2,WIDE3-3 asks for 2
// + 3 = 5, so it is refused at a limit of 4 and repeated at 5.
TEST_P(Paths, RewritesTheNextHop)
{
    // Calling an empty std::function throws, hence the test. The change has to come before Digi,
    // which reads the settings.
    if (GetParam().adjust)
        GetParam().adjust(ctx.settings);
    Packet p = frame(GetParam().via);
    // Digi writes its results into the packet it is given, so p is both input and output.
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.TxVia, GetParam().txVia);
    EXPECT_EQ(p.Message, GetParam().message);
    // A refusal is a normal outcome and must not reach the error log; the two checks above would
    // not show that.
    EXPECT_EQ(errorLogText(), "");
}

// Rows with this text also expect TxVia to equal the path that came in.
const std::string nothing = "Ignored - Nothing to Do";

// The first unmarked element decides. WIDE2-2 counts down to WIDE2-1, and WIDE2-1 is used up and
// becomes WIDE2*. TRACE3-3 also puts MYDIGI* ahead of itself and becomes TRACE3-2. That insertion
// needs room in a path of eight: six used elements plus TRACE3-3 make seven and grow to eight, but
// with seven used the path is already full, so only the count changes.
INSTANTIATE_TEST_SUITE_P(
    Table, Paths,
    ::testing::Values(
        // The worked examples.
        PathCase{"Wide22", "WIDE2-2", "WIDE2-1", ""},
        PathCase{"Wide21AfterDigi", "STNA*,WIDE2-1", "STNA*,WIDE2*", ""},
        PathCase{"RelayAlias", "RELAY,WIDE2-2", "MYDIGI*,WIDE2-2", ""},
        PathCase{"Trace33", "STNA*,TRACE3-3", "STNA*,MYDIGI*,TRACE3-2", ""},
        PathCase{"AlreadyDigid", "MYDIGI*,WIDE2-1", "", "Ignored - Already Digi'd"},
        PathCase{"OtherStationFirst", "STNB,WIDE2-2", "STNB,WIDE2-2", nothing},
        // Edges.
        PathCase{"NoDigis", "", "", "Ignored - No Digis"},
        PathCase{"AllMarked", "STNA*,STNB*", "STNA*,STNB*", nothing},
        PathCase{"Wide11", "WIDE1-1", "WIDE1*", ""},
        PathCase{"Wide77", "WIDE7-7", "WIDE7-6", ""},
        PathCase{"Wide20", "WIDE2-0", "WIDE2*", ""},
        PathCase{"Wide122NotAHop", "WIDE12-2", "WIDE12-2", nothing},
        PathCase{"Wide122EvenWithWideOff", "WIDE12-2", "WIDE12-2", nothing, [](DigiSettings& s) { s.EnableWide = false; }},
        PathCase{"WideWithoutCountIsAName", "WIDE", "MYDIGI*", ""},
        PathCase{"WideOff", "WIDE2-2", "WIDE2-2", "Ignored - WIDEn-n Disabled", [](DigiSettings& s) { s.EnableWide = false; }},
        PathCase{"Trace11", "TRACE1-1", "MYDIGI*,TRACE1*", ""},
        PathCase{"TraceSecondHop", "STNA*,STNB*,TRACE7-1", "STNA*,STNB*,MYDIGI*,TRACE7*", ""},
        PathCase{"TracePathFullCountsDown", "A1*,A2*,A3*,A4*,A5*,A6*,A7*,TRACE3-3", "A1*,A2*,A3*,A4*,A5*,A6*,A7*,TRACE3-2", ""},
        PathCase{"TraceSevenElements", "A1*,A2*,A3*,A4*,A5*,A6*,TRACE3-3", "A1*,A2*,A3*,A4*,A5*,A6*,MYDIGI*,TRACE3-2", ""},
        PathCase{"TraceOff", "TRACE3-3", "TRACE3-3", "Ignored - TRACEn-n Disabled", [](DigiSettings& s) { s.EnableTrace = false; }},
        PathCase{"PartOfAliasIsNoName", "LAY", "LAY", nothing},
        PathCase{"SubAliasNamed", "MYDIGI,WIDE2-2", "MYDIGI*,WIDE2-2", ""},
        PathCase{"SubAliasAlwaysInNames", "MYDIGI", "MYDIGI*", "", [](DigiSettings& s) { s.Alias = ""; }},
        PathCase{"CallsignAnswered", "QQ0MY,WIDE2-2", "QQ0MY*,WIDE2-2", ""},
        PathCase{"CallsignInAlias", "QQ0MY,WIDE2-2", "QQ0MY*,WIDE2-2", "", [](DigiSettings& s) { s.Alias = "RELAY,QQ0MY"; }},
        PathCase{"CaseSensitive", "relay,WIDE2-2", "relay,WIDE2-2", nothing},
        PathCase{"EmptyElementIsNoName", "STNA*,,WIDE2-2", "STNA*,,WIDE2-2", nothing},
        PathCase{"BlanksDropped", "STNA* , WIDE2-1", "STNA*,WIDE2*", ""},
        PathCase{"EmptySubAliasAnyStar", "STNA*,WIDE2-2", "", "Ignored - Already Digi'd", [](DigiSettings& s) { s.SubAlias = ""; }},
        PathCase{"EmptySubAliasName", "RELAY", "*", "", [](DigiSettings& s) { s.SubAlias = ""; }},
        PathCase{"EmptySubAliasNamesNothing", "STNA,WIDE2-2", "STNA,WIDE2-2", nothing, [](DigiSettings& s) { s.SubAlias = ""; }},
        PathCase{"EmptySubAliasTrace", "TRACE2-2", "*,TRACE2-1", "", [](DigiSettings& s) { s.SubAlias = ""; }},
        // The opt-in options at their off values change nothing.
        PathCase{"OwnCallInWideOff", "STNA*,WIDE2-1", "STNA*,WIDE2*", "", [](DigiSettings& s) { s.OwnCallInWide = false; }},
        PathCase{"MaxHopsOff", "WIDE7-7", "WIDE7-6", "", [](DigiSettings& s) { s.MaxHops = 0; }},
        PathCase{"RateLimitOff", "WIDE2-2", "WIDE2-1", "", [](DigiSettings& s) { s.MaxPerSourcePerMinute = 0; }},
        PathCase{"DirectOnlyOff", "STNA*,WIDE2-1", "STNA*,WIDE2*", "", [](DigiSettings& s) { s.DirectOnly = false; }},
        PathCase{"PreemptOff", "CITYA*,CITYB,CITYC,CITYD,CITYE", "CITYA*,CITYB,CITYC,CITYD,CITYE", nothing,
                 [](DigiSettings& s) { s.Alias = "CITYD"; s.Preempt = "Off"; }},
        PathCase{"PreemptUnknownIsOff", "CITYA*,CITYB,CITYD", "CITYA*,CITYB,CITYD", nothing,
                 [](DigiSettings& s) { s.Alias = "CITYD"; s.Preempt = "trace"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// OwnCallInWide writes WIDEn-N as Dire Wolf's digipeater does; MaxHops limits the hops the whole path asks.
INSTANTIATE_TEST_SUITE_P(
    Options, Paths,
    ::testing::Values(
        PathCase{"OwnCallWide22", "WIDE2-2", "MYDIGI*,WIDE2-1", "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallLastHop", "STNA*,WIDE2-1", "STNA*,MYDIGI*", "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallWide11ThenWide21", "WIDE1-1,WIDE2-1", "MYDIGI*,WIDE2-1", "",
                 [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallWide20", "WIDE2-0", "MYDIGI*", "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallPathFull", "A1*,A2*,A3*,A4*,A5*,A6*,A7*,WIDE3-3", "A1*,A2*,A3*,A4*,A5*,A6*,A7*,WIDE3-2", "",
                 [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallSevenElements", "A1*,A2*,A3*,A4*,A5*,A6*,WIDE3-3", "A1*,A2*,A3*,A4*,A5*,A6*,MYDIGI*,WIDE3-2",
                 "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallLeavesTrace", "TRACE3-3", "MYDIGI*,TRACE3-2", "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallLeavesAlias", "RELAY,WIDE2-2", "MYDIGI*,WIDE2-2", "", [](DigiSettings& s) { s.OwnCallInWide = true; }},
        PathCase{"OwnCallWideOff", "WIDE2-2", "WIDE2-2", "Ignored - WIDEn-n Disabled",
                 [](DigiSettings& s) { s.OwnCallInWide = true; s.EnableWide = false; }},
        PathCase{"MaxHopsAtLimit", "WIDE3-3", "WIDE3-2", "", [](DigiSettings& s) { s.MaxHops = 3; }},
        PathCase{"MaxHopsOver", "WIDE7-7", "WIDE7-7", "Ignored - Too Many Hops", [](DigiSettings& s) { s.MaxHops = 3; }},
        PathCase{"MaxHopsCountsHopsLeft", "STNA*,WIDE7-2", "STNA*,WIDE7-1", "", [](DigiSettings& s) { s.MaxHops = 2; }},
        PathCase{"MaxHopsTrace", "TRACE4-4", "TRACE4-4", "Ignored - Too Many Hops", [](DigiSettings& s) { s.MaxHops = 2; }},
        PathCase{"MaxHopsCountsThePath", "WIDE1-1,WIDE7-7", "WIDE1-1,WIDE7-7", "Ignored - Too Many Hops",
                 [](DigiSettings& s) { s.MaxHops = 7; }},
        PathCase{"MaxHopsSumsEveryUnusedHop", "WIDE2-2,WIDE3-3", "WIDE2-2,WIDE3-3", "Ignored - Too Many Hops",
                 [](DigiSettings& s) { s.MaxHops = 4; }},
        PathCase{"MaxHopsPathAtLimit", "WIDE2-2,WIDE3-3", "WIDE2-1,WIDE3-3", "", [](DigiSettings& s) { s.MaxHops = 5; }},
        PathCase{"MaxHopsCommonPath", "WIDE1-1,WIDE2-2", "WIDE1*,WIDE2-2", "", [](DigiSettings& s) { s.MaxHops = 3; }},
        PathCase{"MaxHopsFourAtThree", "WIDE4-4", "WIDE4-4", "Ignored - Too Many Hops", [](DigiSettings& s) { s.MaxHops = 3; }},
        PathCase{"MaxHopsUsedNotCounted", "STNA*,WIDE2-1,TRACE3-3", "STNA*,WIDE2*,TRACE3-3", "",
                 [](DigiSettings& s) { s.MaxHops = 4; }},
        PathCase{"MaxHopsTraceCounts", "WIDE2-1,TRACE3-3", "WIDE2-1,TRACE3-3", "Ignored - Too Many Hops",
                 [](DigiSettings& s) { s.MaxHops = 3; }},
        PathCase{"MaxHopsNotForNames", "RELAY,WIDE7-7", "MYDIGI*,WIDE7-7", "", [](DigiSettings& s) { s.MaxHops = 2; }},
        PathCase{"MaxHopsAfterDisabled", "WIDE7-7", "WIDE7-7", "Ignored - WIDEn-n Disabled",
                 [](DigiSettings& s) { s.MaxHops = 2; s.EnableWide = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Has the signature of PathCase::adjust, so rows can pass it by name. A mark anywhere in the path
// counts: WIDE1,STNA*,WIDE2-1 is refused although its first element is unmarked.
void directOnly(DigiSettings& s)
{
    s.DirectOnly = true;
}

// Preempt with CITYD as the alias, as in Dire Wolf's own cases; its paths mark
// only the last used element, these mark each one.
template <const char* Mode>
void preemptAlias(DigiSettings& s)
{
    // Replaces the fixture's list, so RELAY and WIDE are no longer names here. MYDIGI and QQ0MY
    // still are.
    s.Alias = "CITYD";
    // For CITYA*,CITYB,CITYC,CITYD,CITYE the modes differ in what stays ahead of this station:
    // Drop keeps nothing and gives MYDIGI*,CITYE; Trace keeps the used part and gives
    // CITYA*,MYDIGI*,CITYE; Mark keeps all and marks it, giving
    // CITYA*,CITYB*,CITYC*,MYDIGI*,CITYE.
    s.Preempt = Mode;
}
// Named arrays because a string literal cannot be a template argument. The text is also the
// setting's value and its case matters: the row with "trace" expects Preempt to be off.
constexpr char Trace[] = "Trace", Mark[] = "Mark", Drop[] = "Drop";

// DirectOnly repeats only frames no digipeater has marked; Preempt takes this
// station's name from later in the path.
INSTANTIATE_TEST_SUITE_P(
    Roles, Paths,
    ::testing::Values(
        PathCase{"DirectWide11", "WIDE1-1", "WIDE1*", "", directOnly},
        PathCase{"DirectNamed", "MYDIGI,WIDE2-2", "MYDIGI*,WIDE2-2", "", directOnly},
        PathCase{"NotDirect", "STNA*,WIDE2-1", "", "Ignored - Not Direct", directOnly},
        PathCase{"NotDirectLaterMark", "WIDE1,STNA*,WIDE2-1", "", "Ignored - Not Direct", directOnly},
        PathCase{"DropDireWolf", "CITYA*,CITYB,CITYC,CITYD,CITYE", "MYDIGI*,CITYE", "", preemptAlias<Drop>},
        PathCase{"MarkDireWolf", "CITYA*,CITYB,CITYC,CITYD,CITYE", "CITYA*,CITYB*,CITYC*,MYDIGI*,CITYE", "",
                 preemptAlias<Mark>},
        PathCase{"MarkOwnCall", "CITYA*,CITYB,CITYC,QQ0MY,CITYE", "CITYA*,CITYB*,CITYC*,QQ0MY*,CITYE", "",
                 preemptAlias<Mark>},
        PathCase{"TraceDireWolf", "CITYA*,CITYB,CITYC,CITYD,CITYE", "CITYA*,MYDIGI*,CITYE", "", preemptAlias<Trace>},
        PathCase{"TraceAtLastElement", "CITYA*,CITYB,CITYC,CITYD", "CITYA*,MYDIGI*", "", preemptAlias<Trace>},
        PathCase{"TraceNothingUsed", "CITYB,CITYC,CITYD", "MYDIGI*", "", preemptAlias<Trace>},
        PathCase{"TraceTwoUsed", "CITYA*,W9XYZ*,CITYB,CITYC,CITYD", "CITYA*,W9XYZ*,MYDIGI*", "", preemptAlias<Trace>},
        PathCase{"TraceSubAlias", "CITYB,MYDIGI,WIDE2-2", "MYDIGI*,WIDE2-2", "", preemptAlias<Trace>},
        PathCase{"NoLaterName", "CITYA*,CITYB,CITYC", "CITYA*,CITYB,CITYC", nothing, preemptAlias<Trace>},
        PathCase{"NameMustBeWhole", "CITYB,CITY", "CITYB,CITY", nothing, preemptAlias<Drop>},
        // Ahead of the hop rules, as Dire Wolf's digipeater; but not past this station's own name.
        PathCase{"AheadOfAHop", "WIDE1-1,STNB,CITYD", "WIDE1-1*,STNB*,MYDIGI*", "", preemptAlias<Mark>},
        PathCase{"AheadOfADisabledHop", "WIDE2-2,CITYD", "MYDIGI*", "",
                 [](DigiSettings& s) { preemptAlias<Drop>(s); s.EnableWide = false; }},
        PathCase{"NotPastOwnName", "CITYD,STNB,MYDIGI", "MYDIGI*,STNB,MYDIGI", "", preemptAlias<Drop>},
        PathCase{"NoLaterNameLeavesTheHop", "WIDE2-2,STNB", "WIDE2-1,STNB", "", preemptAlias<Drop>}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegionCase {
    const char* name;
    // The destination is part of the case because Mic-E carries the latitude there and the rest of
    // the position in the data.
    std::string to, data, message;
    bool regional = true;
};

class Regions : public DigiTest, public ::testing::WithParamInterface<RegionCase> {
protected:
    // The DigiTest constructor has already run, so only the regions are added here.
    Regions()
    {
        // Across the prime meridian, then across the equator, corners in either order.
        ctx.regions[0] = {"51.40.00N", "0.20.00W", "51.20.00N", "0.10.00E"};
        // South comes before north and east before west, so the bounds have to be sorted before
        // comparing: latitude 1 S to 1 N, longitude 10 E to 12 E.
        ctx.regions[1] = {"1.00.00S", "12.00.00E", "1.00.00N", "10.00.00E"};
    }
};

// WIDE1-1 would be repeated under the fixture's settings, so a refusal here can come only from the
// region check.
TEST_P(Regions, RepeatOnlyInsideARegion)
{
    ctx.settings.RegionalDigi = GetParam().regional;
    Packet p = frame("WIDE1-1");
    p.To = GetParam().to;
    // The position is read from Received; Data still holds the text that frame() put there.
    p.Received = GetParam().data;
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.Message, GetParam().message);
    EXPECT_EQ(errorLogText(), "");
}

const std::string outside = "Ignored - Outside Regions";

// Edges belong to the region: 51 40.00 N is inside and 51 40.01 N is outside. The row with @ has a
// time ahead of its position, 0 30 S 11 E, which lies in the second region. A frame without a
// position is repeated even with the check on. In the Mic-E data the escape \x1c ends before #
// because # is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, Regions,
    ::testing::Values(RegionCase{"Off", "APRS", "!4000.00N/00500.00W-", "", false},
                      RegionCase{"WestOfGreenwich", "APRS", "!5130.00N/00005.00W-", ""},
                      RegionCase{"EastOfGreenwich", "APRS", "=5130.00N/00005.00E-", ""},
                      RegionCase{"OnTheCorner", "APRS", "!5140.00N/00020.00W-", ""},
                      RegionCase{"OnTheSouthEdge", "APRS", "!5120.00N/00000.00E-", ""},
                      RegionCase{"JustNorth", "APRS", "!5140.01N/00005.00W-", outside},
                      RegionCase{"JustEast", "APRS", "!5130.00N/00010.01E-", outside},
                      RegionCase{"SouthOfTheEquator", "APRS", "@092345z0030.00S/01100.00E-", ""},
                      RegionCase{"NorthOfTheEquator", "APRS", "!0030.00N/01100.00E-", ""},
                      RegionCase{"Compressed", "APRS", "!/5L!!<*e7>7P[", outside},
                      RegionCase{"MicEInside", "UQSPPP", "`v]\x1c#T>/]", ""}, // 51 30.00 N, 000 05.00 W
                      RegionCase{"MicEOutside", "TRSP0W", "`c51#T>/]", outside},
                      RegionCase{"NoPosition", "APRS", ">status", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses DigiTest and not Regions, so no region is filled in. The same position is repeated in the
// WestOfGreenwich row, where one is.
TEST_F(DigiTest, NoRegionStoredLeavesEveryPositionOutside)
{
    ctx.settings.RegionalDigi = true;
    Packet p = frame("WIDE1-1");
    p.Received = "!5130.00N/00005.00W-";
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.Message, outside);
}

// Each source may be repeated MaxPerSourcePerMinute times at once, one more
// each 60 / N seconds; frames not repeated for another reason spend nothing.
TEST_F(DigiTest, RateLimitPerSource)
{
    // Two per minute means a burst of two and then one more every 60 / 2 = 30 seconds.
    ctx.settings.MaxPerSourcePerMinute = 2;
    // The calls below never reuse a source and data pair, so the duplicate check cannot be what
    // stops a frame.
    auto digi = [&](const std::string& from, const std::string& data, const std::string& via = "WIDE2-2") {
        Packet p = frame(via);
        p.From = from;
        p.Data = data;
        ctx.repeater.Digi(p);
        return p.Message;
    };
    EXPECT_EQ(digi("STNA", "1"), "");
    // Stopped for its path, so it spends nothing and the next frame is still STNA's second.
    EXPECT_EQ(digi("STNA", "2", "STNB,WIDE2-2"), nothing);
    EXPECT_EQ(digi("STNA", "3"), "");
    EXPECT_EQ(digi("STNA", "4"), "Ignored - Rate Limit");
    EXPECT_EQ(digi("STNC", "1"), ""); // another source has its own bucket
    // One second short of the 30 that earn another repeat.
    clock.advance(29);
    EXPECT_EQ(digi("STNA", "5"), "Ignored - Rate Limit");
    clock.advance(1);
    // The refusal at 29 seconds did not restart the wait. This frame takes the one repeat earned,
    // so the next is refused again.
    EXPECT_EQ(digi("STNA", "6"), "");
    EXPECT_EQ(digi("STNA", "7"), "Ignored - Rate Limit");
}

// MaxRepeatsPerMinute is one bucket per port over every source; a frame the
// per-source limit stops spends none of it.
TEST_F(DigiTest, RateLimitPerPort)
{
    ctx.settings.MaxRepeatsPerMinute = 2;
    // Lower than the port's limit, so one source reaches its own limit while the port still has a
    // repeat left.
    ctx.settings.MaxPerSourcePerMinute = 1;
    auto digi = [&](const std::string& from, const std::string& data, int port) {
        Packet p = frame("WIDE2-2");
        p.From = from;
        p.Data = data;
        ctx.repeater.Digi(p, port);
        return p.Message;
    };
    EXPECT_EQ(digi("STNA", "1", 1), "");
    // Stopped by the source's limit before the port's bucket is touched, which leaves the port's
    // second repeat for STNB.
    EXPECT_EQ(digi("STNA", "2", 1), "Ignored - Rate Limit");
    EXPECT_EQ(digi("STNB", "1", 1), "");
    // STNC has repeated nothing yet, so only the port's bucket, emptied by STNA and STNB, can
    // refuse it.
    EXPECT_EQ(digi("STNC", "1", 1), "Ignored - Channel Rate Limit");
    EXPECT_EQ(digi("STND", "1", 2), ""); // another port has its own bucket
    clock.advance(30);
    // A source not used before, since STNA at one per minute would need 60 seconds. It takes the
    // single repeat the port earned in 30.
    EXPECT_EQ(digi("STNG", "1", 1), "");
    EXPECT_EQ(digi("STNE", "1", 1), "Ignored - Channel Rate Limit");
    // Zero turns the port's limit off at once, even with its bucket empty. The per-source limit
    // stays on, so the next call uses a new source.
    ctx.settings.MaxRepeatsPerMinute = 0;
    EXPECT_EQ(digi("STNF", "1", 1), "");
}

struct DuplicateCase {
    const char* name;
    std::string firstVia, secondVia;
    // How far the clock moves between hearing the first frame and repeating the second.
    int seconds;
};

class Duplicates : public DigiTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, StopAtTheDuplicateStep)
{
    Packet first = frame(GetParam().firstVia);
    // Records the first frame as heard, under source, destination and data. The path is not in
    // that key, which is why a copy that came another way still counts as a duplicate.
    ctx.repeater.UpdateHeardList(first, first.From, first.From + first.To + first.Data);
    clock.advance(GetParam().seconds);

    Packet p = frame(GetParam().secondVia);
    // Filled beforehand so that the empty TxVia expected below proves Digi cleared it, not that it
    // was never set.
    p.TxVia = "stale";
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.Message, "Dup Failed");
    EXPECT_EQ(p.TxVia, "");
}

// The second row shows that a frame naming this station gets no exception from the duplicate
// check.
INSTANTIATE_TEST_SUITE_P(Table, Duplicates,
                         ::testing::Values(DuplicateCase{"OverAnotherPath", "WIDE2-2", "STNB*,WIDE2-1", 3},
                                           DuplicateCase{"AddressedToThisStation", "MYDIGI", "MYDIGI", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hop itself is one this station would take, as STNA*,WIDE2-1 is in the first table; only the
// refused QQ2CD stops it.
TEST_F(DigiTest, RefusedLastRepeaterIsNotRepeated)
{
    disableDigiFrom("QQ2CD");
    Packet p = frame("QQ2CD*,WIDE2-1");
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.Message, "Ignored Digi from QQ2CD");
    EXPECT_EQ(p.TxVia, "");
}

// A path naming this station gets past a refused repeater, and is repeated
// unless the hop rules refuse it.
struct AddressedCase {
    const char* name;
    std::string via, txVia, message;
};

class Addressed : public DigiTest, public ::testing::WithParamInterface<AddressedCase> {};

TEST_P(Addressed, GetsPastTheDigiFromCheck)
{
    disableDigiFrom("QQ2CD");
    // Needed by the row with TRACE2-2, where the frame passes the repeater check and is then
    // refused by the hop rules, with their message.
    ctx.settings.EnableTrace = false;
    Packet p = frame(GetParam().via);
    ctx.repeater.Digi(p);
    EXPECT_EQ(p.TxVia, GetParam().txVia);
    EXPECT_EQ(p.Message, GetParam().message);
}

// Being named later in the path lets the frame through but does not change whose turn it is: in
// QQ2CD*,WIDE2-2,QQ0MY the next hop is still WIDE2-2, which counts down to WIDE2-1 while QQ0MY
// stays unmarked.
INSTANTIATE_TEST_SUITE_P(
    Table, Addressed,
    ::testing::Values(AddressedCase{"BySubAlias", "QQ2CD*,MYDIGI", "QQ2CD*,MYDIGI*", ""},
                      AddressedCase{"ByCallsign", "QQ2CD*,QQ0MY", "QQ2CD*,QQ0MY*", ""},
                      AddressedCase{"LaterElement", "QQ2CD*,WIDE2-2,QQ0MY", "QQ2CD*,WIDE2-1,QQ0MY", ""},
                      // An alias names every digipeater, not this one.
                      AddressedCase{"ByAlias", "QQ2CD*,RELAY", "", "Ignored Digi from QQ2CD"},
                      AddressedCase{"ByAPartOfTheSubAlias", "QQ2CD*,MYDIG", "", "Ignored Digi from QQ2CD"},
                      AddressedCase{"HopDisabledTextWins", "QQ2CD*,TRACE2-2,MYDIGI", "QQ2CD*,TRACE2-2,MYDIGI",
                                    "Ignored - TRACEn-n Disabled"},
                      // Only unmarked elements address this station.
                      AddressedCase{"MarkedCallsign", "QQ0MY*,QQ2CD*,WIDE2-1", "", "Ignored Digi from QQ2CD"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
