// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Rules.h"

#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrin;

namespace {

// Checks the steps that decide whether a received packet is taken: stripping its data, spotting
// internet traffic, matching its source against the rule list and judging the repeater it came
// through. The fixture supplies ctx with the settings, rule table, digipeater table and error log
// that these functions read or write, and each test fills in just what it needs. Entries left
// empty matter, since an empty rule ends the list and an empty first digipeater row switches that
// check off. The search for rules that can never decide works on a bare table and needs no
// fixture.
class RulesTest : public ::testing::Test, protected test::EngineFixture {};

// --- Filter

struct FilterCase {
    std::string data, kept;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from RulesTest.
class FilterCases : public RulesTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCases, KeepsCodes32To127)
{
    Packet p;
    // The summary ends in a carriage return that would be stripped from the data, which shows that
    // Filter leaves the summary alone.
    p.Summary = "From A\r";
    p.Data = GetParam().data;
    Filter(ctx.tracer, p);
    EXPECT_EQ(p.Data, GetParam().kept);
    EXPECT_EQ(p.Summary, "From A\r");
}

// The literals are split after a hex escape because a following b or c would be read as another
// hex digit. The string with \0 needs its length of 4 given, or it would end before its first
// character; of its four bytes only the blank and ~ are kept. Code 127 stays, 128 and above go.
INSTANTIATE_TEST_SUITE_P(Texts, FilterCases,
                         ::testing::Values(FilterCase{"hello\r", "hello"}, FilterCase{"a\x7f" "b", "a\x7f" "b"},
                                           FilterCase{"a\x80" "b\xff" "c\xe9", "abc"},
                                           FilterCase{std::string("\0 \x1f~", 4), " ~"}, FilterCase{"", ""}));

// --- bCheckIgate

struct IgateCase {
    // When this is off the answer is false, even with TCPIP in both summary and data.
    bool ignoreIgate;
    std::string summary, data;
    bool igate;
};

class IgateCases : public RulesTest, public ::testing::WithParamInterface<IgateCase> {};

TEST_P(IgateCases, LooksForTcpipInHeaderAndData)
{
    ctx.settings.IgnoreIgate = GetParam().ignoreIgate;
    Packet p;
    p.Summary = GetParam().summary;
    p.Data = GetParam().data;
    EXPECT_EQ(bCheckIgate(ctx.tracer, ctx.settings, p), GetParam().igate);
}

// The search is case-sensitive and covers the summary and the data as one text. The second case
// finds TCPIP only in the data, inside a third-party header.
INSTANTIATE_TEST_SUITE_P(
    Frames, IgateCases,
    ::testing::Values(IgateCase{true, "From A To B Port=1 Via TCPIP*,QQ1AB*", "x", true},
                      IgateCase{true, "From A To B Port=1 Via WIDE2-1", "}QQ9ZZ>APRS,TCPIP,QQ1AB*::hi", true},
                      IgateCase{true, "From A To B Port=1 Via tcpip*", "tcpip", false},
                      IgateCase{true, "From A To B Port=1 Via TCP", "IP", false}, // a blank joins the two
                      IgateCase{false, "From A To B Port=1 Via TCPIP*", "TCPIP", false}));

// --- CheckRules: one rule "+pattern" against a source

struct PatternCase {
    // The pattern without its sign; the test puts the + in front.
    std::string pattern, from;
    bool matches;
};

class PatternCases : public RulesTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternCases, MatchesWholeSource)
{
    // The other rules stay empty and end the list, so the result depends on this one pattern.
    ctx.rules[0] = "+" + GetParam().pattern;
    Packet p;
    p.From = GetParam().from;
    EXPECT_EQ(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p), GetParam().matches) << GetParam().pattern << " ~ " << GetParam().from;
    // A malformed pattern also gives false, so an empty log is what proves that a refusal here was
    // a real mismatch.
    EXPECT_EQ(errorLogText(), "");
}

// The pattern must cover the whole source: # is one digit, so "NOCALL-#" fails on NOCALL-15 while
// "NOCALL-##" fits. In "*A*B" against XAYAB the stars take X and YA; a C at the end is left over
// and fails. Inside brackets a leading ! negates, a hyphen first or last stands for itself, and *,
// ? and # lose their special meaning. Outside brackets ! and ] are plain characters.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternCases,
    ::testing::Values(
        PatternCase{"*", "NOCALL-9", true}, PatternCase{"*", "", true},
        PatternCase{"NOCALL-*", "NOCALL-1", true}, PatternCase{"NOCALL-*", "NOCALL-15", true},
        PatternCase{"NOCALL-*", "NOCALL", false}, PatternCase{"NOCALL*", "NOCALL", true},
        PatternCase{"NOCALL*", "NOCALL-15", true}, PatternCase{"NOCALL", "NOCALL-1", false},
        PatternCase{"?", "A", true}, PatternCase{"?", "", false}, PatternCase{"?", "AB", false},
        PatternCase{"N?CALL", "NOCALL", true},
        PatternCase{"NOCALL-#", "NOCALL-9", true}, PatternCase{"NOCALL-#", "NOCALL-A", false},
        PatternCase{"NOCALL-#", "NOCALL-15", false}, PatternCase{"NOCALL-##", "NOCALL-15", true},
        PatternCase{"*A*B", "XAYAB", true}, PatternCase{"*A*B", "XAYABC", false},
        PatternCase{"*-9", "NOCALL-19", false},
        PatternCase{"[A-Z]*", "NOCALL", true}, PatternCase{"[A-Z]*", "9X", false},
        PatternCase{"[A-C]", "B", true}, PatternCase{"[A-C]", "D", false}, PatternCase{"[AC]", "B", false},
        PatternCase{"[!A-Z]*", "9X", true}, PatternCase{"[!A-Z]*", "NOCALL", false},
        PatternCase{"[[]*", "[X", true}, PatternCase{"[[]*", "X", false},
        PatternCase{"[?]", "?", true}, PatternCase{"[?]", "A", false},
        PatternCase{"[#]", "#", true}, PatternCase{"[#]", "1", false},
        PatternCase{"[*]", "*", true}, PatternCase{"[*]", "AB", false},
        PatternCase{"[-A]", "-", true}, PatternCase{"[A-]", "-", true}, PatternCase{"[A-]", "B", false},
        PatternCase{"[!-A]", "-", false}, PatternCase{"[!-A]", "B", true},
        PatternCase{"A!", "A!", true}, PatternCase{"]", "]", true},
        PatternCase{"nocall*", "NOCALL-1", false}, PatternCase{"NOCALL*", "nocall", false},
        PatternCase{"[\x80-\xff]", "\xe9", true}, PatternCase{"[!\x80-\xff]", "\xe9", false},
        // A one-character rule has an empty pattern.
        PatternCase{"", "", true}, PatternCase{"", "A", false}));

// --- CheckRules: the rule list

struct RuleListCase {
    // Used as the test's name by the function at the end of the table, so it must be unique within
    // the table and made of letters, digits or underscores.
    const char* name;
    std::vector<std::string> rules;
    std::string from;
    bool accepted;
};

class RuleLists : public RulesTest, public ::testing::WithParamInterface<RuleListCase> {};

// The list is read from rule 0 on, and the first pattern that fits settles the matter by its sign.
TEST_P(RuleLists, FirstMatchingRuleDecides)
{
    for (size_t i = 0; i < GetParam().rules.size(); ++i)
        ctx.rules[i] = GetParam().rules[i];
    Packet p;
    p.From = GetParam().from;
    EXPECT_EQ(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p), GetParam().accepted);
}

// A minus refuses and another first character accepts, so "x*" acts as "+*". With "-NOCALL*"
// before "+*", NOCALL-1 stops at the first rule while QQ1AB goes on to the second and is accepted.
// A source that no rule fits is refused, and rules behind an empty one are not reached.
INSTANTIATE_TEST_SUITE_P(
    Lists, RuleLists,
    ::testing::Values(RuleListCase{"NoRules", {}, "NOCALL", false},
                      RuleListCase{"AcceptAll", {"+*"}, "NOCALL-9", true},
                      RuleListCase{"NoneMatches", {"+QQ*", "+XX*"}, "NOCALL", false},
                      RuleListCase{"LaterRuleMatches", {"+QQ*", "+NO*"}, "NOCALL", true},
                      RuleListCase{"MinusRefuses", {"-NOCALL*", "+*"}, "NOCALL-1", false},
                      RuleListCase{"MinusPassesOthers", {"-NOCALL*", "+*"}, "QQ1AB", true},
                      RuleListCase{"EarlierPlusWins", {"+NOCALL*", "-*"}, "NOCALL", true},
                      RuleListCase{"LaterMinusApplies", {"+NOCALL*", "-*"}, "QQ1AB", false},
                      RuleListCase{"OtherSignAccepts", {"x*"}, "QQ1AB", true},
                      RuleListCase{"EmptyRuleEndsTheList", {"+QQ*", "", "+*"}, "NOCALL", false},
                      RuleListCase{"FirstEmptyMeansNone", {"", "+*"}, "NOCALL", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, LastOfAllRulesCounts)
{
    // Filling the table leaves no empty rule to end the search early. Rules 0 to 99 do not fit
    // NOCALL, so the result is true only if rule 100 is reached.
    ctx.rules.fill("+QQ*");
    ctx.rules[100] = "+NO*";
    Packet p;
    p.From = "NOCALL";
    EXPECT_TRUE(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p));
}

// --- shadowedRules

struct ShadowCase {
    const char* name;
    std::vector<std::string> rules;
    // Each pair holds the rule that can never decide, then the earlier rule that takes its
    // sources, both counted from 0.
    std::vector<ShadowedRule> shadowed;
};

class ShadowCases : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowCases, MarksRulesAnEarlierOneAlwaysTakes)
{
    // The braces start the table with empty rules, so the list ends after those copied in from the
    // case.
    RuleTable table{};
    std::ranges::copy(GetParam().rules, table.begin());
    EXPECT_EQ(shadowedRules(table), GetParam().shadowed);
}

// Signs play no part; what counts is whether the earlier pattern takes every source the later one
// can match. "+QQ[!1]AB" leaves QQ1AB for "+QQ#AB", so that pair is clean, while "[0-9]" covers #
// completely. Where two earlier rules would do, the first is named: rule 2 is covered by both
// "+QQ*" and "+*", and 0 is reported. A malformed rule matches nothing, so it neither shadows nor
// is shadowed, even by its own twin.
INSTANTIATE_TEST_SUITE_P(
    Tables, ShadowCases,
    ::testing::Values(
        ShadowCase{"CatchAllFirst", {"+*", "-QQ1AB", "+QQ*"}, {{1, 0}, {2, 0}}},
        ShadowCase{"CatchAllLast", {"-QQ1AB", "+QQ*", "+*"}, {}},
        ShadowCase{"PrefixTakesTheCall", {"+QQ*", "-QQ1AB"}, {{1, 0}}},
        ShadowCase{"SameRuleTwice", {"-QQ1AB", "-QQ1AB"}, {{1, 0}}},
        ShadowCase{"OtherSignSamePattern", {"+QQ1AB-#", "-QQ1AB-#"}, {{1, 0}}},
        ShadowCase{"OverlapIsNoShadow", {"+QQ*", "+*AB"}, {}},
        ShadowCase{"NarrowerFirst", {"-QQ1AB-*", "+QQ1AB*"}, {}},
        // QQ1AB alone matches the second rule but not the first.
        ShadowCase{"SsidStarNeedsTheHyphen", {"+QQ1AB-*", "+QQ1AB"}, {}},
        ShadowCase{"DigitInList", {"+QQ[0-9]AB", "+QQ#AB"}, {{1, 0}}},
        ShadowCase{"NegatedListLeavesOut", {"+QQ[!1]AB", "+QQ#AB"}, {}},
        ShadowCase{"AnyOfOneCharacter", {"+QQ?AB", "+QQ[A-Z]AB", "+QQ#AB"}, {{1, 0}, {2, 0}}},
        ShadowCase{"StarsAgainstAny", {"+?*", "+QQ*"}, {{1, 0}}},
        // "+?*" needs a character; a rule of one sign alone matches only the empty source.
        ShadowCase{"EmptySourceNotTakenByAny", {"+?*", "+"}, {}},
        ShadowCase{"FirstShadowerNamed", {"+QQ*", "+*", "-QQ1AB"}, {{2, 0}}},
        ShadowCase{"MalformedShadowsNothing", {"+[QQ*", "+QQ1AB", "+[QQ*"}, {}},
        ShadowCase{"OnlyRulesInForce", {"+*", "", "-QQ1AB"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text gives each rule's number and its full wording with the sign, so it can be found in the
// table.
TEST(ShadowReason, NamesBothRules)
{
    RuleTable table{};
    table[0] = "+*";
    table[1] = "-QQ1AB";
    EXPECT_EQ(shadowReason(table, {1, 0}), "Rule 1 \"-QQ1AB\" never decides: rule 0 \"+*\" matches every source it matches");
}

// Three calls run into a broken pattern in turn. The broken rule is passed over, and the rest of
// the list still counts.
TEST_F(RulesTest, MalformedPatternMatchesNothingAndIsLogged)
{
    Packet p;
    p.From = "A";

    ctx.rules[0] = "+[ABC";
    EXPECT_FALSE(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p));
    // The bracket is malformed even where the match would fail before reaching it.
    ctx.rules[0] = "+X[";
    EXPECT_FALSE(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p));

    // A broken minus rule refuses nothing: the search moves on to "+*", which accepts.
    ctx.rules[0] = "-[A";
    ctx.rules[1] = "+*";
    EXPECT_TRUE(CheckRules(ctx.tracer, ctx.rules, ctx.decisions, p));

    const std::string log = errorLogText();
    EXPECT_NE(log.find("< Invalid pattern string: the rule pattern \"[ABC\" opens a \"[\" list without \"]\" >"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Entry frmMain | CheckRules"), std::string::npos) << log;
    size_t reports = 0;
    // The next search starts one character after the last hit, otherwise the same hit would be
    // found for ever.
    for (size_t at = log.find("Invalid pattern"); at != std::string::npos; at = log.find("Invalid pattern", at + 1))
        ++reports;
    // One report for each of the three calls.
    EXPECT_EQ(reports, 3u);
    // The procedures entered during the calls have been left again in spite of the errors, so
    // nothing stale can show up in a later calling sequence.
    EXPECT_TRUE(ctx.errors.records().empty());
}

// --- bOkFrom

struct OkFromCase {
    const char* name;
    // The path as separate entries, where a trailing * marks a repeater that has been used.
    std::vector<std::string> elements;
    bool accepted;
    // What the packet's message must be afterwards; accepted packets end with an empty one.
    std::string message;
    bool newDigisAllowed = false;
};

class OkFromCases : public RulesTest, public ::testing::WithParamInterface<OkFromCase> {
protected:
    // Row 0 must be in use or the check would accept everything. Row 1 is known but not ticked,
    // and row 100 lies behind a long run of empty rows, which must not end the search.
    OkFromCases()
    {
        ctx.digiFrom[0].DigiFrom = "QQ1AB";
        ctx.digiFrom[0].bDigiFrom = true;
        ctx.digiFrom[1].DigiFrom = "QQ2CD";
        ctx.digiFrom[1].bDigiFrom = false;
        ctx.digiFrom[100].DigiFrom = "QQ3EF-1";
        ctx.digiFrom[100].bDigiFrom = true;
    }
};

TEST_P(OkFromCases, JudgesTheLastRepeater)
{
    Packet p;
    // A leftover text shows that an accepted packet has its message cleared and a refused one has
    // it replaced.
    p.Message = "Dup Failed";
    const auto& elements = GetParam().elements;
    // The function takes the index of the last entry rather than a count, so a path of two entries
    // passes 1.
    EXPECT_EQ(bOkFrom(ctx.tracer, ctx.digiFrom, ctx.decisions, p, elements, static_cast<int>(elements.size()) - 1,
                      GetParam().newDigisAllowed), GetParam().accepted);
    EXPECT_EQ(p.Message, GetParam().message);
}

// Only the last marked entry is judged: with "QQ2CD*,QQ1AB*,WIDE2-1" that is QQ1AB, and the
// unticked QQ2CD before it does no harm. WIDE, RELAY and TRACE names and a bare * pass without a
// row in the table. Other names are compared with their SSID, so ticking QQ1AB does not admit
// QQ1AB-1.
INSTANTIATE_TEST_SUITE_P(
    Paths, OkFromCases,
    ::testing::Values(OkFromCase{"Direct", {""}, true, ""},
                      OkFromCase{"NoneMarked", {"QQ2CD", "WIDE2-2"}, true, ""},
                      OkFromCase{"GenericWide", {"QQ2CD*", "WIDE2*"}, true, ""},
                      OkFromCase{"GenericRelay", {"RELAY*", "WIDE2-2"}, true, ""},
                      OkFromCase{"GenericTrace", {"TRACE3*"}, true, ""},
                      OkFromCase{"StarAlone", {"*"}, true, ""},
                      OkFromCase{"Enabled", {"QQ1AB*", "WIDE2-1"}, true, ""},
                      OkFromCase{"EnabledLastEntry", {"QQ3EF-1*"}, true, ""},
                      OkFromCase{"Disabled", {"QQ2CD*", "WIDE2-1"}, false, "Ignored Digi from QQ2CD"},
                      OkFromCase{"Unknown", {"QQ9ZZ*"}, false, "Ignored Digi from QQ9ZZ"},
                      OkFromCase{"SsidCounts", {"QQ1AB-1*"}, false, "Ignored Digi from QQ1AB-1"},
                      OkFromCase{"LastMarkedDecides", {"QQ2CD*", "QQ1AB*", "WIDE2-1"}, true, ""},
                      OkFromCase{"LastMarkedRefused", {"QQ1AB*", "QQ2CD*", "WIDE2-1"}, false, "Ignored Digi from QQ2CD"},
                      // Under NewDigisAllowed a digipeater not yet entered is taken; an unticked row stays refused.
                      OkFromCase{"UnknownWithNewDigisAllowed", {"QQ9ZZ*"}, true, "", true},
                      OkFromCase{"DisabledWithNewDigisAllowed", {"QQ2CD*", "WIDE2-1"}, false, "Ignored Digi from QQ2CD", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, OkFromWithEmptyTableAcceptsEverything)
{
    ctx.digiFrom[1].DigiFrom = "QQ2CD"; // entry 0 unused: the table counts as empty
    Packet p;
    const std::vector<std::string> elements{"QQ2CD*", "WIDE2-1"};
    // The same path is refused in the case Disabled, where row 0 is filled, so the acceptance here
    // comes from the empty first row alone.
    EXPECT_TRUE(bOkFrom(ctx.tracer, ctx.digiFrom, ctx.decisions, p, elements, 1, false));
    EXPECT_EQ(p.Message, "");
}

} // namespace
