// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Splits text at separator into pieces trimmed of blanks; "" gives one empty piece.
std::vector<std::string> StrParse(std::string_view text, char separator);

} // namespace kestrin
