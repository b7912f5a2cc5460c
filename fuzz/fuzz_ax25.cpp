// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an AX.25 frame: the decoder reads them without fault, a
// frame it takes holds only well-formed addresses, and it encodes back into a
// frame that decodes the same.

#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kestrin;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_ax25: %s\n", what);
    std::abort();
}

// A-Z and 0-9, then "-" and the SSID if any, 1 to 15 without a leading zero.
bool wellFormed(const std::string& call)
{
    const size_t dash = call.find('-');
    const std::string name = call.substr(0, dash);
    if (name.empty() || name.size() > 6 ||
        !std::ranges::all_of(name, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
        return false;
    if (dash == std::string::npos)
        return true;
    const std::string ssid = call.substr(dash + 1);
    for (int n = 1; n <= 15; ++n) {
        if (ssid == std::to_string(n))
            return true;
    }
    return false;
}

// Returns the number of digipeaters, or fails.
size_t checkVia(const std::string& via)
{
    if (via.empty())
        return 0;
    size_t count = 0;
    size_t begin = 0;
    while (true) {
        const size_t end = via.find(',', begin);
        std::string element = via.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!element.empty() && element.back() == '*')
            element.pop_back();
        if (!wellFormed(element))
            fail("a malformed digipeater was taken");
        ++count;
        if (end == std::string::npos)
            return count;
        begin = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    const ax25::Frame decoded = ax25::decodeFrame(input);
    if (!decoded.Refused.empty())
        return 0;
    if (!wellFormed(decoded.To) || !wellFormed(decoded.From))
        fail("a malformed source or destination was taken");
    const size_t digipeaters = checkVia(decoded.Via);
    if (digipeaters > ax25::MaxDigipeaters || decoded.Addresses != static_cast<int>(2 + digipeaters))
        fail("the digipeaters taken are not the fields read, or more than 8");
    if (decoded.Kind.empty() || decoded.PID.size() > 1)
        fail("no frame kind, or a PID longer than a byte");

    std::string again;
    try {
        again = ax25::encodeUiFrame(decoded.From, decoded.To, decoded.Via, decoded.Info);
    } catch (const Failure&) {
        fail("a frame taken does not encode"); // every SSID taken is 1 to 15 and every character encodes
    }
    const ax25::Frame round = ax25::decodeFrame(again);
    if (!round.Refused.empty() || round.To != decoded.To || round.From != decoded.From || round.Via != decoded.Via ||
        round.Info != decoded.Info || round.Addresses != decoded.Addresses || !ax25::isAprs(round.Kind, round.PID))
        fail("a frame taken does not decode the same once encoded");
    return 0;
}
