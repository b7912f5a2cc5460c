// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RuleEditing.h"

#include <algorithm>

namespace kestrin {

// Deleting row 3 puts rule 4 at index 3 and so on; for row 100 nothing moves and only the clearing
// remains.
void deleteRule(RuleTable& rules, size_t row)
{
    if (row >= rules.size())
        return;
    std::move(rules.begin() + static_cast<std::ptrdiff_t>(row) + 1, rules.end(),
              rules.begin() + static_cast<std::ptrdiff_t>(row));
    rules.back().clear();
}

} // namespace kestrin
