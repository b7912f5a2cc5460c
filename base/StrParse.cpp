// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StrParse.h"

#include "base/Text.h"

namespace kestrin {

std::vector<std::string> StrParse(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    // Read as the text with one more separator after it: "A," ends in an empty piece; a NUL
    // separator, read as the end of the text, leaves none after the last.
    while (separator != '\0' || !text.empty()) {
        const size_t at = text.find(separator);
        pieces.push_back(trimBlanks(text.substr(0, at)));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

} // namespace kestrin
