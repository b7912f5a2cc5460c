// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Byte texts: only ASCII letters and digits are special, whatever the locale.

// Text without leading and trailing blanks (spaces only).
std::string trimBlanks(std::string_view text);

// a-z to A-Z; every other byte unchanged.
std::string asciiUpper(std::string text);

// The pieces with separator between them, none at the end.
std::string joined(const std::vector<std::string>& pieces, char separator);

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace kestrin
