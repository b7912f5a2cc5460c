/*
 * Splits text into pieces at a separator character and strips the spaces around each piece,
 * keeping empty pieces in their places.
 */
#include "engine/StrParse.h"

namespace kestrin {

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::vector<std::string> StrParse(std::string text, char separator)
{
    std::vector<std::string> pieces;
    // The added separator closes the last piece like the others: "a;b" becomes "a;b;" and gives
    // two pieces.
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
