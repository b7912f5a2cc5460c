// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

namespace kestrin {

std::string trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // A non-blank is known to exist by now, so this search cannot fail. In "  AB " first is 2 and
    // last is 3, and the length 3 - 2 + 1 keeps both letters.
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string asciiUpper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string joined(const std::vector<std::string>& pieces, char separator)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Empty pieces keep their place: "A", "" and "B" give "A,,B".
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

} // namespace kestrin
