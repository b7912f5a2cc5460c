// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RuleEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

// Edits a fixed table of rule texts and compares the whole table afterwards. Rules are in force up
// to the first empty record, so the operations keep that run free of gaps: deleting closes up,
// inserting shifts down, moving swaps two neighbours. tableOf builds the start and the wanted
// table from short lists and leaves the remaining records empty. addedRuleRow names the row that
// insertRule is then given.
RuleTable tableOf(const std::vector<std::string>& rules)
{
    RuleTable table{};
    // The copy has no bounds check, so a list may hold at most as many rules as the table has
    // records.
    std::ranges::copy(rules, table.begin());
    return table;
}

struct DeleteCase {
    const char* name;
    std::vector<std::string> before;
    size_t row;
    std::vector<std::string> after;
};

class DeleteRule : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRule, ClosesTheGap)
{
    RuleTable rules = tableOf(GetParam().before);
    deleteRule(rules, GetParam().row);
    EXPECT_EQ(rules, tableOf(GetParam().after));
}

// Deleting a free record, here 5, or the row TableSize, one past the last, leaves the table as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteRule,
    testing::Values(DeleteCase{"First", {"+*", "-QQ1AB", "+WIDE*"}, 0, {"-QQ1AB", "+WIDE*"}},
                    DeleteCase{"Middle", {"+*", "-QQ1AB", "+WIDE*"}, 1, {"+*", "+WIDE*"}},
                    DeleteCase{"LastInUse", {"+*", "-QQ1AB", "+WIDE*"}, 2, {"+*", "-QQ1AB"}},
                    DeleteCase{"Only", {"+*"}, 0, {}},
                    DeleteCase{"FreeRecord", {"+*", "-QQ1AB"}, 5, {"+*", "-QQ1AB"}},
                    DeleteCase{"PastTheTable", {"+*", "-QQ1AB"}, TableSize, {"+*", "-QQ1AB"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With every record in use, the last one is freed, not kept twice.
TEST(DeleteRule, FullTableFreesTheLastRecord)
{
    RuleTable rules;
    // Distinct texts show where a record ends up: once row 0 is gone, +R1 stands first and the
    // former last text stands one row earlier.
    for (size_t i = 0; i < rules.size(); ++i)
        rules[i] = "+R" + std::to_string(i);
    deleteRule(rules, 0);
    EXPECT_EQ(rules.front(), "+R1");
    EXPECT_EQ(rules[TableSize - 2], "+R" + std::to_string(TableSize - 1));
    EXPECT_EQ(rules.back(), "");
}

// Add goes before a last catch-all, which would otherwise take every new rule's sources first.
struct AddCase {
    const char* name;
    std::vector<std::string> before;
    std::optional<size_t> row;
    std::vector<std::string> after; // once "+NEW" is put in at row
};

class AddRule : public testing::TestWithParam<AddCase> {};

TEST_P(AddRule, GoesBeforeALastCatchAll)
{
    RuleTable rules = tableOf(GetParam().before);
    const std::optional<size_t> row = addedRuleRow(rules);
    // Stops at a mismatch, since the wanted table holds only for this row.
    ASSERT_EQ(row, GetParam().row);
    if (!row)
        return;
    ASSERT_TRUE(insertRule(rules, *row, "+NEW"));
    EXPECT_EQ(rules, tableOf(GetParam().after));
}

// Only an accepting +* in last place is kept behind the new rule: -QQ1AB, +* gives row 1, but
// +QQ*, -* gives row 2. In the gap case the +* after the empty record is not in force, so row 1 is
// filled and nothing is shifted.
INSTANTIATE_TEST_SUITE_P(
    Tables, AddRule,
    testing::Values(AddCase{"Empty", {}, 0, {"+NEW"}},
                    AddCase{"OnlyCatchAll", {"+*"}, 0, {"+NEW", "+*"}},
                    AddCase{"CatchAllLast", {"-QQ1AB", "+*"}, 1, {"-QQ1AB", "+NEW", "+*"}},
                    AddCase{"CatchAllNotLast", {"+*", "-QQ1AB"}, 2, {"+*", "-QQ1AB", "+NEW"}},
                    AddCase{"RefusingCatchAllIsNoDefault", {"+QQ*", "-*"}, 2, {"+QQ*", "-*", "+NEW"}},
                    AddCase{"RulesAfterAGapAreNotInForce", {"+A", "", "+*"}, 1, {"+A", "+NEW", "+*"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddRule, FullTableHasNoRoom)
{
    RuleTable rules;
    // No record is empty, so there is nothing to shift into; insertRule refuses instead of pushing
    // the last rule out.
    rules.fill("+*");
    EXPECT_EQ(addedRuleRow(rules), std::nullopt);
    EXPECT_FALSE(insertRule(rules, 0, "+NEW"));
    EXPECT_EQ(rules.back(), "+*");
}

TEST(InsertRule, NotPastTheRulesInForce)
{
    RuleTable rules = tableOf({"+A", "+B"});
    // Two rules are in force, so row 2 is the last that can take a new one. Row 3 would leave
    // record 2 empty, and a rule behind a gap is not in force.
    EXPECT_FALSE(insertRule(rules, 3, "+NEW"));
    EXPECT_EQ(rules, tableOf({"+A", "+B"}));
}

struct MoveCase {
    const char* name;
    size_t row;
    bool up;
    std::vector<std::string> after; // from {"+A", "+B", "+C"}; empty: refused, unchanged
};

class MoveRule : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, SwapsWithItsNeighbourInForce)
{
    const std::vector<std::string> before{"+A", "+B", "+C"};
    RuleTable rules = tableOf(before);
    const bool moved = moveRule(rules, GetParam().row, GetParam().up);
    // An empty list in the case marks a refusal. The result then picks the table to compare with,
    // so a refused move must leave the three rules as they were.
    EXPECT_EQ(moved, !GetParam().after.empty());
    EXPECT_EQ(rules, tableOf(moved ? GetParam().after : before));
}

// Row 2 cannot go down because record 3 is empty, and the empty record 4 cannot go up.
INSTANTIATE_TEST_SUITE_P(Rows, MoveRule,
                         testing::Values(MoveCase{"MiddleUp", 1, true, {"+B", "+A", "+C"}},
                                         MoveCase{"MiddleDown", 1, false, {"+A", "+C", "+B"}},
                                         MoveCase{"LastUp", 2, true, {"+A", "+C", "+B"}},
                                         MoveCase{"FirstUp", 0, true, {}},
                                         MoveCase{"LastDownIntoTheFreeRecords", 2, false, {}},
                                         MoveCase{"FreeRecord", 4, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
