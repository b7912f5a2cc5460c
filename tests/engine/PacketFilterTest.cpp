// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PacketFilter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kestrin;

namespace {

// --- parsing

struct ParseCase {
    const char* expression;
    // Columns count from 1, so 0 is free to mean accepted. An expression that stops too early is
    // reported one past its end: "t/p &" has five characters and gives 6.
    std::size_t column; // 0: accepted
    // Only a fragment of the expected reason. The empty default suits accepted cases, which never
    // read it.
    const char* reason = "";
};

class Parsing : public ::testing::TestWithParam<ParseCase> {};

// The parser returns either a filter or an error. For an accepted case the kind of result is the
// whole check; for a refused one both the column and the wording must fit.
TEST_P(Parsing, AcceptsOrNamesTheColumnAndReason)
{
    const ParseCase& c = GetParam();
    const auto parsed = PacketFilter::parse(c.expression);
    if (c.column == 0) {
        // The message after the check is built only if the check fails, so the std::get for the
        // error cannot throw on a good filter.
        EXPECT_TRUE(std::holds_alternative<PacketFilter>(parsed))
            << std::get<FilterError>(parsed).text();
        return;
    }
    // Must be an ASSERT: going on with a filter in hand would make the std::get below throw.
    ASSERT_TRUE(std::holds_alternative<FilterError>(parsed));
    const FilterError& error = std::get<FilterError>(parsed);
    EXPECT_EQ(error.column, c.column) << error.text();
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.text();
}

// The character after the term's letter is its delimiter, which lets "s:/:/:SL\" use slashes as
// arguments. Columns count blanks too: in "  t/p  b/Q  &" the & stands at 13, so the missing term
// is reported at 14. A bad argument is reported where it starts, as in "a/51/-1/52/0", where the
// south edge 52 begins at column 9. A wrong number of arguments points to the term's letter
// instead, so "r/51/0" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Parsing,
    ::testing::Values(
        // Every term, both combining forms, other delimiters.
        ParseCase{"", 0}, ParseCase{"   ", 0}, ParseCase{"r/-33.9/151.2/50", 0}, ParseCase{"m/0", 0},
        ParseCase{"f/QQ1AB-9/25.5", 0}, ParseCase{"a/52/-1/51/1", 0}, ParseCase{"p/QQ1/QQ2", 0},
        ParseCase{"b#QQ1*#*-9", 0}, ParseCase{"o/OBJ*/ITEM", 0}, ParseCase{"d/*", 0}, ParseCase{"v/WIDE*", 0},
        ParseCase{"u/AP*", 0}, ParseCase{"g/QQ1AB*", 0}, ParseCase{"s/->", 0}, ParseCase{"s//#/", 0},
        ParseCase{"s:/:/:SL\\", 0}, ParseCase{"t/poimqstunwh", 0}, ParseCase{"t/pw/QQ1AB/10", 0},
        ParseCase{"m/50 t/m -p/N0CALL", 0}, ParseCase{"t/p & ! b/QQ1*", 0}, ParseCase{"( ( t/p ) )", 0}, ParseCase{"!!t/p", 0}, ParseCase{"t/p & ! b/QQ1* | ( o/X* u/AP* ) -d/*", 0},
        // Refused, with the column where it went wrong.
        ParseCase{"x/1", 1, "\"x\" is not a term"}, ParseCase{"t", 2, "must be followed by"},
        ParseCase{"t/pz", 4, "\"z\" is not a type"}, ParseCase{"r/91/0/10", 3, "latitude must be from -90"},
        ParseCase{"r/51/x/10", 6, "must be a number"}, ParseCase{"r/51/0", 1, "a latitude, a longitude and km"},
        ParseCase{"m/-1", 3, "from 0"}, ParseCase{"t/p &", 6, "ends where a term"}, ParseCase{"t/p |", 6, "ends where a term"},
        ParseCase{"t/p & & t/s", 7, "expected a term"}, ParseCase{"( t/p", 6, "is never closed"},
        ParseCase{"t/p )", 5, "without its"}, ParseCase{"t/p & -b/X", 7, "stands alone"},
        ParseCase{"-b/X & t/p", 6, "cannot follow an excluding term"}, ParseCase{"( -b/X )", 3, "stands alone"},
        ParseCase{"b//X", 3, "empty argument"}, ParseCase{"a/51/-1/52/0", 9, "south edge lies north"},
        ParseCase{"a/52/1/51/0", 11, "east edge lies west"}, ParseCase{"s/", 3, "names no symbol"},
        ParseCase{"s/a//", 5, "no alternate symbol"}, ParseCase{"s//#/x", 6, "overlays are capital"},
        ParseCase{"s/-/#/S/T", 1, "s/ takes"}, ParseCase{"t/p/QQ1AB", 1, "t/ takes"},
        ParseCase{"f//10", 3, "callsign"},
        // A term runs to the next blank, as in Dire Wolf: "(t/p)" holds the term "t/p)".
        ParseCase{"(t/p)", 5, "\")\" is not a type"}, ParseCase{"t/p|t/s", 4, "\"|\" is not a type"}, ParseCase{"  t/p  b/Q  &", 14, "ends where a term"}));

// --- matching

struct Frame {
    // Via is the comma-separated path, empty when there is none. A * after an entry marks a
    // repeater that has already handled the frame.
    std::string From, To, Via, Data;
};

// One of each type; positions at this station (51.5 N, 0.1667 W) and far away.
const std::map<std::string, Frame> Frames = {
    {"pos", {"QQ1AB", "APRS", "WIDE2-1", "!5130.00N/00010.00W-Home"}},
    {"far", {"QQ2CD", "APRS", "QQ4GH-2*,WIDE2-1", "=4807.38N/01131.00E>Munich"}},
    {"comp", {"QQ1XY", "APRS", "WIDE2-1", "!/4K!!NJ00>  T"}},
    {"mice", {"QQ3EF", "TRSY3T", "WIDE1-1", "`c-:l!hK\\>"}},
    {"obj", {"QQ1AB-1", "APRS", "", ";LEADER   *092345z5130.00N/00010.00W>object"}},
    {"item", {"QQ1AB-2", "APRS", "", ")AID #2!5130.00N/00010.00WAitem"}},
    {"msg", {"QQ5JK", "APRS", "WIDE2-1", ":QQ1AB    :Hello{1"}},
    {"meta", {"QQ5JK-1", "APRS", "", ":QQ5JK-1  :PARM.Volts"}},
    {"telem", {"QQ5JK-2", "APRS", "", "T#005,199,000,255,073,123,01101001"}},
    {"query", {"QQ5JK-3", "APRS", "", "?APRS?"}},
    {"status", {"QQ6LM", "APRS", "WIDE2-2", ">Status text"}},
    {"user", {"QQ6LM-1", "APRS", "", "{Q1qwerty"}},
    {"wx", {"QQ7NP", "APRS", "", "_10090556c220s004g005t077"}},
    {"wxpos", {"QQ7NP-1", "APRS", "", "@092345z5130.00N/00010.00W_090/000g000t066"}},
    {"nws", {"SFDWXX", "APRS", "", ":NWS-TORNA:Tornado warning"}},
    {"third", {"QQ8QR", "APRS", "WIDE2-1", "}QQ9ST>APRS,TCPIP,QQ8QR*:!4807.38N/01131.00E>via igate"}},
    {"overlay", {"QQ1AB-9", "APRS", "", "!5130.00NS00010.00W#overlay S"}},
    {"alt", {"QQ1AB-8", "APRS", "", "!5130.00N\\00010.00W#alternate"}},
    {"tocall", {"QQ2CD-1", "APDW16", "WIDE1*,WIDE2-1", ">dire wolf status"}},
};

// The fields are handed over by position, so their order here must stay that of FilterFrame.
FilterFrame frameOf(const Frame& f)
{
    return {f.From, f.To, f.Via, f.Data};
}

struct MatchCase {
    const char* expression;
    // Keys of Frames. The comparison is exact both ways, so a frame added to that table must also
    // be added to each case it satisfies.
    std::set<std::string> passed;
};

class Matching : public ::testing::TestWithParam<MatchCase> {
protected:
    // Positions are in minutes of arc, north and east positive: 51.5 N is 51.5 * 60 = 3090, and
    // 0.1667 W is about -10. The frames are only matched, never recorded, so this entry is what
    // f/QQ1AB and t/p/QQ1AB have to look up.
    Matching() { stations.record("QQ1AB", {3090, -10}); }
    StationPositions stations;
    // The first value is the station's own position, from which m/ measures. It equals that of
    // QQ1AB, which is why m/10 and f/QQ1AB/5 expect the same frames.
    FilterPlaces places{AprsPosition{3090, -10}, &stations};
};

// One filter is run over the whole frame table and the names that passed are collected, so a
// failure shows which frames were wrongly passed or missed.
TEST_P(Matching, PassesExactlyTheseFrames)
{
    const auto parsed = PacketFilter::parse(GetParam().expression);
    ASSERT_TRUE(std::holds_alternative<PacketFilter>(parsed)) << std::get<FilterError>(parsed).text();
    std::set<std::string> passed;
    for (const auto& [name, frame] : Frames)
        if (std::get<PacketFilter>(parsed).match(frameOf(frame), places).passed)
            passed.insert(name);
    EXPECT_EQ(passed, GetParam().passed);
}

// Frames reporting a position at the test station, shared by the distance and area cases. For obj
// and item it is the position of the object, not of its sender. wx is absent because its report
// carries no position.
const std::set<std::string> Here = {"pos", "comp", "obj", "item", "wxpos", "overlay", "alt"};

// Types overlap: wxpos passes both t/p and t/w, nws both t/m and t/n. meta has the form of a
// message but counts as telemetry, and obj and item stay out of t/p although they carry positions.
// Several letters in one term pass a frame of either type, as t/oi does.
INSTANTIATE_TEST_SUITE_P(
    Types, Matching,
    ::testing::Values(
        // A third-party frame is its inner packet's type, except for t/h.
        MatchCase{"t/p", {"pos", "far", "comp", "mice", "wxpos", "third", "overlay", "alt"}},
        MatchCase{"t/o", {"obj"}}, MatchCase{"t/i", {"item"}}, MatchCase{"t/m", {"msg", "nws"}},
        MatchCase{"t/q", {"query"}}, MatchCase{"t/s", {"status", "tocall"}}, MatchCase{"t/t", {"telem", "meta"}},
        MatchCase{"t/u", {"user"}}, MatchCase{"t/n", {"nws"}}, MatchCase{"t/w", {"wx", "wxpos"}},
        MatchCase{"t/h", {"third"}}, MatchCase{"t/oi", {"obj", "item"}}));

// far lies at 48.123 N, 11.517 E, about 3 km from the centre 48.1/11.5 and so well within 20 km;
// third carries the same position inside its inner packet. t/p/QQ1AB/5 asks for type and distance
// together, which leaves Here without obj and item.
INSTANTIATE_TEST_SUITE_P(
    Places, Matching,
    ::testing::Values(MatchCase{"r/51.5/-0.1667/10", Here}, MatchCase{"m/10", Here},
                      MatchCase{"r/48.1/11.5/20", {"far", "third"}}, MatchCase{"r/42.66/-71.29/5", {"mice"}},
                      MatchCase{"a/52/-1/51/0", Here}, MatchCase{"f/QQ1AB/5", Here},
                      MatchCase{"f/QQ0XX/5", {}}, // never heard: no position to be near
                      MatchCase{"t/p/QQ1AB/5", {"pos", "comp", "wxpos", "overlay", "alt"}}));

// p/ compares a prefix, while b/ and o/ need the whole name unless a * is given, so b/QQ1AB leaves
// out QQ1AB-1 and o/LEAD misses LEADER. d/ looks at repeaters marked as used and v/ at the others,
// hence v/QQ4GH-2 finds nothing in far. For s//# the third argument narrows the match: left out it
// takes alternate table and overlays, "\" or empty takes the plain alternate only, and S takes
// overlay S only.
INSTANTIATE_TEST_SUITE_P(
    Names, Matching,
    ::testing::Values(MatchCase{"p/QQ1", {"pos", "comp", "obj", "item", "overlay", "alt"}},
                      MatchCase{"b/QQ1AB", {"pos"}}, MatchCase{"b/QQ1AB*", {"pos", "obj", "item", "overlay", "alt"}},
                      MatchCase{"b/*-9", {"overlay"}}, MatchCase{"b/QQ*J*", {"msg", "meta", "telem", "query"}},
                      MatchCase{"o/LEADER", {"obj"}}, MatchCase{"o/AID*", {"item"}}, MatchCase{"o/LEAD", {}},
                      MatchCase{"d/QQ4GH*", {"far"}}, MatchCase{"d/WIDE1", {"tocall"}},
                      MatchCase{"v/WIDE2-2", {"status"}}, MatchCase{"v/QQ4GH-2", {}},
                      // A Mic-E destination is a latitude, not a tocall.
                      MatchCase{"u/APDW*", {"tocall"}}, MatchCase{"u/TRSY3T", {}},
                      MatchCase{"g/QQ1AB", {"msg"}}, MatchCase{"g/QQ5*", {"meta"}},
                      MatchCase{"s/-", {"pos"}}, MatchCase{"s/>", {"far", "comp", "obj", "third"}},
                      MatchCase{"s//#", {"overlay", "alt"}}, MatchCase{"s//#/\\", {"alt"}},
                      MatchCase{"s//#/S", {"overlay"}}, MatchCase{"s//#/", {"alt"}}, MatchCase{"s//K", {"mice"}}));

// The precedence cases give other sets if grouped wrongly: "t/s | b/QQ1AB & t/p" read from the
// left would pass pos alone, as the case with parentheses does. A blank between terms acts as |.
// In the last case m/10 passes the seven frames of Here, and the exclusions take away obj, item,
// overlay and alt.
INSTANTIATE_TEST_SUITE_P(
    Combining, Matching,
    ::testing::Values(MatchCase{"t/p -p/QQ1", {"far", "mice", "wxpos", "third"}},
                      MatchCase{"t/p & ! b/QQ1*", {"far", "mice", "wxpos", "third"}},
                      // & binds closer than |, ! closer than &.
                      MatchCase{"t/s | b/QQ1AB & t/p", {"status", "tocall", "pos"}},
                      MatchCase{"! t/p & t/s", {"status", "tocall"}},
                      MatchCase{"( t/s | b/QQ1AB ) & t/p", {"pos"}},
                      MatchCase{"t/s b/QQ1AB & t/p", {"status", "tocall", "pos"}},
                      MatchCase{"t/o t/i", {"obj", "item"}},
                      // An exclusion wins whatever else matched; alone, it passes nothing.
                      MatchCase{"t/s -b/QQ6LM", {"tocall"}}, MatchCase{"-b/QQ6LM", {}},
                      MatchCase{"m/10 -t/o -t/i -s//#", {"pos", "comp", "wxpos"}}));

// --- what --explain says

struct ExplainCase {
    const char* expression;
    // A key of Frames; an unknown one makes at() throw.
    const char* frame;
    bool passed;
    const char* why;
};

class Explaining : public ::testing::TestWithParam<ExplainCase> {};

// The filter is asked twice, with and without the explanation, because asking for the reason must
// not change the verdict.
TEST_P(Explaining, NamesTheTermThatDecided)
{
    const ExplainCase& c = GetParam();
    const auto filter = std::get<PacketFilter>(PacketFilter::parse(c.expression));
    Frame frame = Frames.at(c.frame);
    // No sender in the table begins with N0CALL, so -p/N0CALL would have nothing to exclude. The
    // change is made to a copy and leaves the shared table alone.
    if (std::string(c.frame) == "msg")
        frame.From = "N0CALL-5";
    // There is no table of heard stations here, so the cases keep to terms that need none; m/50
    // works from the own position.
    const FilterPlaces places{AprsPosition{3090, -10}, nullptr};
    const FilterVerdict verdict = filter.match(frameOf(frame), places, true);
    EXPECT_EQ(verdict.passed, c.passed);
    EXPECT_EQ(verdict.why, c.why);
    EXPECT_EQ(filter.match(frameOf(frame), places).passed, c.passed);
}

// An exclusion is named when it refuses a frame, but left out of the list of terms that did not
// match. In an & chain the part that failed is named, while a pass names the whole chain: pos gets
// through t/p and is stopped by "! b/QQ1*".
INSTANTIATE_TEST_SUITE_P(
    Table, Explaining,
    ::testing::Values(ExplainCase{"m/50 t/m -p/N0CALL", "msg", false, "-p/N0CALL excludes N0CALL-5"},
                      ExplainCase{"t/w m/50 -p/N0CALL", "far", false, "no term matched (t/w m/50)"},
                      ExplainCase{"t/w m/50 -p/N0CALL", "pos", true, "m/50 passes QQ1AB"},
                      ExplainCase{"t/p & ! b/QQ1*", "far", true, "t/p & ! b/QQ1* passes QQ2CD"},
                      ExplainCase{"t/p & ! b/QQ1*", "pos", false, "! b/QQ1* fails QQ1AB"},
                      ExplainCase{"t/p & ! b/QQ1*", "status", false, "t/p fails QQ6LM"},
                      ExplainCase{"( t/s | t/q ) & b/QQ1*", "query", false, "b/QQ1* fails QQ5JK-3"}));

// --- the stations' table

TEST(StationPositions, KeepsTheLastOfEachAndDropsTheOldestWhenFull)
{
    StationPositions stations;
    stations.record("QQ1AB", {1, 1});
    stations.record("QQ1AB", {2, 2});
    EXPECT_EQ(*stations.find("QQ1AB"), (AprsPosition{2, 2}));
    // Starting at 1 adds MaxStations - 1 names, which together with QQ1AB fill the table exactly
    // without dropping anything.
    for (std::size_t n = 1; n < StationPositions::MaxStations; ++n)
        stations.record("S" + std::to_string(n), {0, 0});
    EXPECT_EQ(stations.size(), StationPositions::MaxStations);
    stations.record("NEW", {3, 3});
    EXPECT_EQ(stations.size(), StationPositions::MaxStations);
    // QQ1AB was recorded before the others and makes room for NEW. S1, the next oldest, must
    // survive, so one entry is dropped and no more.
    EXPECT_EQ(stations.find("QQ1AB"), nullptr);
    EXPECT_NE(stations.find("S1"), nullptr);
}

} // namespace
