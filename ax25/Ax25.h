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
    std::string PID;  // one byte, only I and UI frames carry it
    std::string Info;
    int Addresses = 0;   // the address fields read
    std::string Refused; // why the bytes are not a frame to take; empty when they are
    bool operator==(const Frame&) const = default;
};

constexpr char PidNoLayer3 = '\xF0';
constexpr size_t MaxDigipeaters = 8;

// APRS rides on UI frames with no layer 3 protocol; anything else is some other network's.
inline bool isAprs(const std::string& Kind, const std::string& PID)
{
    return Kind == "U" && PID == std::string(1, PidNoLayer3);
}

// The address fields, control 0x03 and PID 0xF0, then the info field.
// Throws a Failure (InvalidCall) for an address that cannot be encoded.
std::string encodeUiFrame(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Info);

// Refuses, with the reason in Refused, a frame that ends inside its addresses or
// before its control byte, an empty address, an address holding anything but
// A-Z and 0-9 followed by blanks, and more than MaxDigipeaters.
// Such text would read as separators or stars in the path, or break a log line.
Frame decodeFrame(std::string_view bytes);

} // namespace kestrin::ax25
