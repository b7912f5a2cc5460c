// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/PortDescriptions.h"

#include "base/StrParse.h"
#include "base/Text.h"

#include <algorithm>

namespace kestrin {

void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions)
{
    std::vector<std::string> elements = StrParse(PortInfoText, ';');
    const std::string& first = elements.front();
    if (first.empty() || !isDigit(first.front()))
        return;

    size_t count = 0;
    for (char c : first) {
        if (!isDigit(c))
            break;
        count = std::min<size_t>(count * 10 + static_cast<size_t>(c - '0'), TableSize);
    }
    // Engines end every description with ";": the empty piece after the last one is not a description.
    if (elements.size() > 1 && elements.back().empty())
        elements.pop_back();
    count = std::min(count, elements.size() - 1);
    std::copy_n(elements.begin() + 1, count, descriptions.begin());
}

} // namespace kestrin
