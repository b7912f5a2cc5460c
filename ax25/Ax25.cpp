// SPDX-License-Identifier: GPL-3.0-or-later
// AX.25 version 2.2, section 3: 7-byte address fields, then control, PID and the information field.
#include "ax25/Ax25.h"

#include "base/StrParse.h"
#include "base/Text.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin::ax25 {

namespace {

// Builds UI frames from text addresses and takes received AX.25 frames apart again, keeping no
// state between calls. Encoding runs each address through encodeAddress, marks the last one, then
// adds control, PID and information; an address it cannot encode is thrown as a Failure. Decoding
// walks the address fields until the marked one, then reads the control byte to tell what follows,
// and reports bad input in the Refused text instead of throwing a Failure. Callers therefore
// handle the two directions differently.
constexpr long MaxSsid = 15;
constexpr size_t CallSize = 6;
constexpr size_t AddressSize = CallSize + 1;
constexpr unsigned char RepeatedBit = 0x80;
constexpr unsigned char LastFieldBit = 0x01;

// The leading number of the text after an SSID's "-", sign included; 0 when there is none.
// Saturates well above any SSID, so that a huge number is refused rather than wrapped.
long leadingNumber(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    // The cap is applied at every digit, so the product stays below 10010 and cannot overflow:
    // "99999" ends as 1000, "7x" as 7.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000L);
    return negative ? -value : value;
}

Failure unencodable(const std::string& address, const std::string& reason)
{
    return Failure(Failure::InvalidCall, "Frame not sent: cannot encode the address \"" + address + "\": " + reason);
}

// One 7-byte address field: six shifted callsign characters and the SSID byte.
std::string encodeAddress(const std::string& address, unsigned char flags)
{
    std::string call = address;
    long ssid = 0;
    // Split at the first dash: "TEST-7" gives TEST and 7, "TEST" and "TEST-" give SSID 0, and
    // "TEST--3" gives -3, which is refused below.
    if (const auto dash = address.find('-'); dash != std::string::npos) {
        call = address.substr(0, dash);
        ssid = leadingNumber(std::string_view(address).substr(dash + 1));
    }
    if (ssid < 0 || ssid > MaxSsid)
        throw unencodable(address, "SSID outside 0 to 15");
    // Pads with blanks, or cuts, to exactly six characters.
    call.resize(CallSize, ' ');
    std::string field(CallSize + 1, '\0');
    for (size_t i = 0; i < CallSize; ++i) {
        const auto c = static_cast<unsigned char>(call[i]);
        // The shift below needs a free top bit: 127 becomes 254 and still fits in the byte.
        if (c < 32 || c > 127)
            throw unencodable(address, "callsign character outside 32 to 127");
        field[i] = static_cast<char>(c << 1);
    }
    // The SSID takes bits 1 to 4, leaving bits 0 and 7 to the flags: 7 with RepeatedBit gives 0x0E
    // | 0x80 = 0x8E.
    field[CallSize] = static_cast<char>((ssid << 1) | flags);
    return field;
}

std::string encodeVia(const std::string& Via)
{
    std::string fields;
    // An empty piece would be encoded as an address of six blanks, so a frame without a path ends
    // here.
    if (Via.empty())
        return fields;
    for (std::string element : StrParse(Via, ',')) {
        unsigned char flags = 0;
        if (!element.empty() && element.back() == '*') {
            element.pop_back();
            flags = RepeatedBit;
        }
        fields += encodeAddress(element, flags);
    }
    return fields;
}

} // namespace

std::string encodeUiFrame(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Info)
{
    // On the air the destination comes before the source, the reverse of the parameters.
    std::string frame = encodeAddress(To, 0);
    constexpr size_t MostVias = 8; // as AX.25 allows: room enough for any path on the air
    frame.reserve((2 + MostVias) * AddressSize + 2 + Info.size());
    frame += encodeAddress(From, 0);
    frame += encodeVia(Via);
    // Set once all addresses are in place, as the last may be From or the final digipeater. The
    // back of the string is then that address's SSID byte.
    frame.back() = static_cast<char>(frame.back() | LastFieldBit);
    // Control 0x03 is UI, PID 0xF0 is no layer 3 protocol. Neither byte is zero, so appending them
    // as a C string loses nothing.
    return frame.append("\x03\xF0").append(Info);
}

Frame decodeFrame(std::string_view bytes)
{
    Frame frame;
    // Returns what was decoded so far along with the reason, so Refused must be tested before the
    // other fields are used.
    const auto refuse = [&frame](std::string reason) {
        frame.Refused = std::move(reason);
        return frame;
    };
    size_t at = 0;
    bool last = false;
    while (!last) {
        if (bytes.size() - at < AddressSize)
            return refuse("the frame ends inside its addresses");
        const std::string_view field = bytes.substr(at, AddressSize);
        at += AddressSize;
        last = (static_cast<unsigned char>(field.back()) & LastFieldBit) != 0;
        std::string call;
        for (size_t i = 0; i < CallSize; ++i) {
            const auto b = static_cast<unsigned char>(field[i]);
            const auto c = static_cast<char>(b >> 1);
            if (b == ' ' << 1)
                continue;
            const bool letterOrDigit = (c >= 'A' && c <= 'Z') || isDigit(c);
            // While there is no gap, call.size() equals i. In "AB C" the blank is skipped, so at i
            // = 3 the size is 2 and the address is refused.
            if (!letterOrDigit || (b & LastFieldBit) != 0 || call.size() < i)
                return refuse("address " + std::to_string(frame.Addresses + 1) + " holds other than A-Z and 0-9 "
                                                                                   "followed by blanks");
            call += c;
        }
        if (call.empty())
            return refuse("address " + std::to_string(frame.Addresses + 1) + " is empty");
        const auto s = static_cast<unsigned char>(field.back());
        // An SSID of 0 is left out of the text: 0x8E yields "-7", 0x80 yields no suffix.
        if ((s & 0x1E) != 0)
            call += "-" + std::to_string((s >> 1) & 0x0F);
        if (frame.Addresses == 0) {
            frame.To = call;
        } else if (frame.Addresses == 1) {
            frame.From = call;
        } else {
            // Looked at only for digipeaters; in the first two addresses AX.25 uses this bit to
            // tell commands from responses.
            if ((s & RepeatedBit) != 0)
                call += "*";
            frame.Via += frame.Via.empty() ? call : "," + call;
        }
        ++frame.Addresses;
        // Ten addresses pass if the tenth carries the last-field bit; without it the walk stops
        // here, after 70 bytes.
        if (!last && static_cast<size_t>(frame.Addresses) == 2 + MaxDigipeaters)
            return refuse("more than 8 digipeaters");
    }
    if (frame.Addresses < 2)
        return refuse("no source address");
    if (at == bytes.size())
        return refuse("no control byte");

    const auto control = static_cast<unsigned char>(bytes[at++]);
    constexpr unsigned char PollFinal = 0x10;
    constexpr unsigned char Ui = 0x03;
    if ((control & 0x01) == 0)
        frame.Kind = "I";
    else
        frame.Kind = (control & 0x03) == 0x01 ? "S" : "U";
    // The poll/final bit is masked out, so 0x13 counts as UI just like 0x03. For other S and U
    // frames, what follows the control byte goes to Info whole.
    const bool carriesPid = frame.Kind == "I" || (control & ~PollFinal) == Ui;
    // A frame that ends at its control byte is still taken, with PID and Info empty.
    if (carriesPid && at < bytes.size())
        frame.PID = std::string(1, bytes[at++]);
    frame.Info = std::string(bytes.substr(at));
    return frame;
}

} // namespace kestrin::ax25
