// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RuleEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

// Checks that deleting a rule moves the later ones up by one and leaves the table without a gap.
// Rows list just the rules in use; the rest of the fixed-size table is filled with empty strings,
// so whole tables can be compared.
RuleTable tableOf(const std::vector<std::string>& rules)
{
    RuleTable table{};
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

// A free record, or a row equal to TableSize and so just past the end, leaves the table unchanged.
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
    // Each rule carries its own index, so after deleting row 0 the record at TableSize - 2 must
    // hold the rule numbered TableSize - 1, and the last one must be empty.
    for (size_t i = 0; i < rules.size(); ++i)
        rules[i] = "+R" + std::to_string(i);
    deleteRule(rules, 0);
    EXPECT_EQ(rules.front(), "+R1");
    EXPECT_EQ(rules[TableSize - 2], "+R" + std::to_string(TableSize - 1));
    EXPECT_EQ(rules.back(), "");
}

} // namespace
