// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <cstddef>

namespace kestrin {

// Removes the rule at row: the rules after it move up one, so the table stays
// without gaps, and the last record is left empty. A row past the table
// changes nothing.
void deleteRule(RuleTable& rules, size_t row);

} // namespace kestrin
