#pragma once

#include <string>
#include <vector>

namespace kestrin {

// Splits text at separator into pieces trimmed of blanks; "" gives one empty piece.
std::vector<std::string> StrParse(std::string text, char separator);

// Text without leading and trailing blanks (spaces only).
std::string trimBlanks(const std::string& text);

} // namespace kestrin
