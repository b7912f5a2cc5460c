// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ViaPath.h"

#include "base/Text.h"

namespace kestrin {

bool isHopElement(const std::string& element, std::string_view prefix)
{
    const size_t n = prefix.size();
    // The size test comes first and keeps the indexes in range: with "WIDE" n is 4, so "WIDE2-1"
    // fits with 7 characters and "WIDE2-1*" does not.
    return element.size() == n + 3 && element.starts_with(prefix) && isDigit(element[n]) && element[n + 1] == '-'
        && isDigit(element[n + 2]);
}

bool isGenericAlias(const std::string& call)
{
    return call.starts_with("RELAY") || call.starts_with("WIDE") || call.starts_with("TRACE");
}

} // namespace kestrin
