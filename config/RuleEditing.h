// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kestrin {

// Removes the rule at row: the rules after it move up one, so the table stays
// without gaps, and the last record is left empty. A row past the table
// changes nothing.
void deleteRule(RuleTable& rules, size_t row);

// Where Add puts a new rule: before a last rule "+*", which would otherwise
// take every source first; else after the rules in force. None when the
// table is full.
std::optional<size_t> addedRuleRow(const RuleTable& rules);
// Puts text at row, the rules from there on moving down one; false, changing
// nothing, when the table is full or row lies past the rules in force.
bool insertRule(RuleTable& rules, size_t row, std::string text);
// Swaps the rule at row with its neighbour above (up) or below; false,
// changing nothing, when there is no such neighbour in force.
bool moveRule(RuleTable& rules, size_t row, bool up);

} // namespace kestrin
