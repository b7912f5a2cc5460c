// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// The frame being handled. Texts hold bytes 0..255, one per char.
struct Packet {
    std::string Summary;
    std::string Data;
    std::string Received; // Data as heard, before Filter takes out the control bytes Mic-E positions use
    std::string Message; // empty after the checks: the frame is transmitted
    std::string TxVia;
    std::string Via;
    std::string From;
    std::string To;
};

} // namespace kestrin
