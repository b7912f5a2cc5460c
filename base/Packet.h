// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// The frame being handled. Texts hold bytes 0..255, one per char.
struct Packet {
    std::string Summary;
    std::string Data; // cleaned by Filter, for the lists, logs and the duplicate key
    std::string Received; // Data as heard: what a repeat carries, and where positions are read (Mic-E uses control bytes)
    std::string Message; // empty after the checks: the frame is transmitted
    std::string TxVia;
    std::string Via;
    std::string From;
    std::string To;
};

} // namespace kestrin
