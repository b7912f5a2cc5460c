// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StrParse.h"

namespace kestrin {

std::vector<std::string> StrParse(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    // Read as the text with one more separator after it: "A," ends in an empty piece; a NUL
    // separator, read as the end of the text, leaves none after the last.
    while (separator != '\0' || !text.empty()) {
        const size_t at = text.find(separator);
        const std::string_view piece = text.substr(0, at);
        const size_t first = piece.find_first_not_of(' ');
        if (first == std::string_view::npos)
            pieces.emplace_back();
        else
            pieces.emplace_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

} // namespace kestrin
