// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PacketFilter.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin::igate {

// A frame heard on the air: Data is the info field as heard, every byte kept.
struct HeardFrame {
    std::string_view From, To, Via, Data;
};

// What the IGate knows of itself when it judges a frame for APRS-IS.
struct UpSettings {
    std::string igateCall;            // appended after the q-construct
    std::vector<std::string> ownCalls; // this station's calls: its frames and its repeats stay off APRS-IS
    bool transmits = false;           // IGateTx: qAR, else qAO
    const PacketFilter* filter = nullptr; // RfToIsFilter; none or empty: everything passes
    FilterPlaces places;
};

// The line for APRS-IS, without its CR LF, or empty with why not ("NOGATE in the path").
struct UpVerdict {
    std::string line;
    std::string why;
    bool gated() const { return !line.empty(); }
};

// RF to APRS-IS: every frame goes up except third-party ones, whose inner packet
// is judged instead (repeatedly), generic queries, frames whose path forbids it,
// this station's own, and an empty info field. No duplicate check: APRS-IS has its own.
UpVerdict gateUp(const HeardFrame& frame, const UpSettings& settings);

// The path element that keeps a packet off the other network, of those given; empty when none.
std::string_view forbiddingElement(std::string_view via, const std::vector<std::string_view>& words);

} // namespace kestrin::igate
