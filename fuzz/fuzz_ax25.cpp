// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an AX.25 frame: the decoder reads them without fault, and
// a decoded frame of plain callsigns encodes back into one it decodes the same.

#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrin;

namespace {

// Letters and digits, then "-" and the SSID if any: a "-", "," or "*" among
// the callsign characters would read as a separator.
bool plain(const std::string& call)
{
    const size_t dash = call.find('-');
    const std::string name = call.substr(0, dash);
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    if (dash == std::string::npos)
        return !name.empty();
    // As the decoder writes an SSID: 1 to 15, no leading zero.
    const std::string ssid = call.substr(dash + 1);
    for (int n = 1; n <= 15; ++n) {
        if (ssid == std::to_string(n))
            return !name.empty();
    }
    return false;
}

bool plainVia(const std::string& via)
{
    if (via.empty())
        return true;
    size_t begin = 0;
    while (true) {
        const size_t end = via.find(',', begin);
        std::string element = via.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!element.empty() && element.back() == '*')
            element.pop_back();
        if (!plain(element))
            return false;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    const ax25::Frame decoded = ax25::decodeFrame(input);
    if (decoded.Addresses < 2 || !plain(decoded.To) || !plain(decoded.From) || !plainVia(decoded.Via))
        return 0;
    // A blank digipeater reads as no text at all, so the text no longer counts the fields.
    const auto listed = decoded.Via.empty() ? 0 : std::count(decoded.Via.begin(), decoded.Via.end(), ',') + 1;
    if (decoded.Addresses != 2 + listed)
        return 0;

    std::string again;
    try {
        again = ax25::encodeUiFrame(decoded.From, decoded.To, decoded.Via, decoded.Info);
    } catch (const Failure&) {
        std::abort(); // every decoded SSID is 0 to 15 and every plain character encodes
    }
    const ax25::Frame round = ax25::decodeFrame(again);
    if (round.To != decoded.To || round.From != decoded.From || round.Via != decoded.Via ||
        round.Info != decoded.Info || round.Addresses != decoded.Addresses || round.Kind != "U" || round.PID != "\xF0")
        std::abort();
    return 0;
}
