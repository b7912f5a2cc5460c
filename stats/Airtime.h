// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrin {

constexpr int DefaultBaud = 1200; // AFSK on VHF, where nearly every APRS channel is

// The frame check sequence AX.25 sends after the fields, least significant byte first.
uint16_t frameCheckSequence(std::string_view bytes);

// The bits the bytes take on air, least significant first, with a 0 stuffed
// after every run of five 1s; a run goes on from one byte into the next.
int stuffedBits(std::string_view bytes);

// The milliseconds one UI frame holds the channel at the bit rate: its
// opening and closing flag, the fields and the check sequence, stuffed.
// A via element that cannot be encoded is counted as seven bytes unstuffed.
double airtimeMs(std::string_view From, std::string_view To, std::string_view Via, std::string_view Data, int baud);

} // namespace kestrin
