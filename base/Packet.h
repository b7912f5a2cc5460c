// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// The frame being handled. Texts hold bytes 0..255, one per char.
struct Packet {
    std::string Summary;
    std::string Data;
    std::string Message; // empty after the checks: the frame is transmitted
    std::string TxVia;
    std::string Via;
    std::string From;
    std::string To;
};

} // namespace kestrin
