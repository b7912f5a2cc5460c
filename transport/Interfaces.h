// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace kestrin::interfaces {

// The engines a station talks to, by the names Setup offers and Interface stores.
inline constexpr std::string_view Agw = "AGW";
inline constexpr std::string_view KissTcp = "KISS-TCP";
inline constexpr std::string_view KissSerial = "KISS-Serial";

// In the order Setup lists them; the first is the default, and the link of a name not listed.
inline constexpr std::array All{Agw, KissTcp, KissSerial};

// The engine is a KISS TNC, over TCP or a serial line, not an AGW engine.
inline bool isKiss(std::string_view name)
{
    return name == KissTcp || name == KissSerial;
}

} // namespace kestrin::interfaces
