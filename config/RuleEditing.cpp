// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RuleEditing.h"

#include <algorithm>

namespace kestrin {

namespace {

// Edits a rule table of fixed size in which the rules in force are the records before the first
// empty one. Each edit shifts or swaps whole records so that no gap arises, because a gap would
// put the rules after it out of force. Add asks addedRuleRow for a row and hands it to insertRule.
size_t rulesInForce(const RuleTable& rules)
{
    return static_cast<size_t>(std::ranges::find(rules, std::string()) - rules.begin());
}

} // namespace

void deleteRule(RuleTable& rules, size_t row)
{
    if (row >= rules.size())
        return;
    std::move(rules.begin() + static_cast<std::ptrdiff_t>(row) + 1, rules.end(),
              rules.begin() + static_cast<std::ptrdiff_t>(row));
    rules.back().clear();
}

std::optional<size_t> addedRuleRow(const RuleTable& rules)
{
    const size_t used = rulesInForce(rules);
    if (used == rules.size())
        return std::nullopt;
    // With "+*" as the fourth and last rule this gives row 3, and insertRule then pushes "+*" down
    // to row 4.
    return used > 0 && rules[used - 1] == "+*" ? used - 1 : used;
}

bool insertRule(RuleTable& rules, size_t row, std::string text)
{
    const size_t used = rulesInForce(rules);
    if (used == rules.size() || row > used)
        return false;
    // Moves from the end backwards, as source and target overlap; the empty record at used takes
    // the last rule.
    std::move_backward(rules.begin() + static_cast<std::ptrdiff_t>(row),
                       rules.begin() + static_cast<std::ptrdiff_t>(used),
                       rules.begin() + static_cast<std::ptrdiff_t>(used) + 1);
    rules[row] = std::move(text);
    return true;
}

bool moveRule(RuleTable& rules, size_t row, bool up)
{
    const size_t used = rulesInForce(rules);
    if (row >= used || (up && row == 0) || (!up && row + 1 >= used))
        return false;
    std::swap(rules[row], up ? rules[row - 1] : rules[row + 1]);
    return true;
}

} // namespace kestrin
