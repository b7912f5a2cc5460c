// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

struct Context;

// Stores the position of an "=" report from a digipeater already in the table.
void UpdatePos(Context& ctx, const std::string& From, const std::string& Data);

// Minutes of arc (north, east positive) to the compact texts DDMM.mmN / DDDMM.mmE.
void DecodeMicePos(double dLat, double dLon, std::string& strLat, std::string& strLon);

} // namespace kestrin
