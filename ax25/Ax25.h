// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kestrin::ax25 {

// A frame as the station reads it: addresses as text ("QQ1AB-7"), the
// digipeaters comma-separated with "*" on those that have repeated it.
struct Frame {
    std::string To, From, Via;
    std::string Kind; // "I", "S" or "U", from the control byte
    std::string PID;  // one byte, or empty when the frame ends before it
    std::string Info;
    int Addresses = 0; // the address fields read whole; To and From are empty before theirs
    bool operator==(const Frame&) const = default;
};

// The address fields, control 0x03 and PID 0xF0, then the info field.
// Throws a Failure (InvalidCall) for an address that cannot be encoded.
std::string encodeUiFrame(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Info);

// Reads whatever the bytes hold: a frame cut short yields what came before the cut.
Frame decodeFrame(std::string_view bytes);

} // namespace kestrin::ax25
