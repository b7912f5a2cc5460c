// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// An element whose has-been-repeated flag is set.
inline bool isMarked(const std::string& element)
{
    return element.ends_with('*');
}

// "<prefix>n-N" with one digit each side, nothing more: WIDEn-N, TRACEn-N.
bool isHopElement(const std::string& element, std::string_view prefix);

// RELAY, WIDE.. and TRACE..: names any digipeater answers to, never one station's call.
bool isGenericAlias(const std::string& call);

} // namespace kestrin
