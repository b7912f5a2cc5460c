// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StrParse.h"

#include "base/Text.h"

namespace kestrin {

std::vector<std::string> StrParse(std::string text, char separator)
{
    std::vector<std::string> pieces;
    // With this the last piece ends in a separator like the others: "a, b" gives "a" and "b", and
    // "a," gives "a" and an empty piece.
    text += separator;
    std::string_view rest(text);
    while (!rest.empty() && rest != std::string_view("\0", 1)) {
        const auto at = rest.find(separator);
        if (at == std::string_view::npos)
            break;
        pieces.push_back(trimBlanks(std::string(rest.substr(0, at))));
        rest.remove_prefix(at + 1);
    }
    return pieces;
}

} // namespace kestrin
