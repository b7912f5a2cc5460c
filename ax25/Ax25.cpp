// SPDX-License-Identifier: GPL-3.0-or-later
#include "ax25/Ax25.h"

#include "base/StrParse.h"
#include "base/Text.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin::ax25 {

namespace {

constexpr long MaxSsid = 15;
constexpr size_t CallSize = 6;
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
    // Stops at the first other character, so "7x" gives 7 and "x7" gives 0. For "99999" value goes
    // 9, 99, 999, 1000 and stays there, so it cannot overflow.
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
    // Only the first dash splits: "QQ1AB--3" leaves "-3", which reads as -3 and is refused below.
    if (const auto dash = address.find('-'); dash != std::string::npos) {
        call = address.substr(0, dash);
        ssid = leadingNumber(std::string_view(address).substr(dash + 1));
    }
    if (ssid < 0 || ssid > MaxSsid)
        throw unencodable(address, "SSID outside 0 to 15");
    // Pads a short call with blanks, which decodeFrame trims off again; a longer one is cut to six
    // characters.
    call.resize(CallSize, ' ');
    std::string field(CallSize + 1, '\0');
    for (size_t i = 0; i < CallSize; ++i) {
        const auto c = static_cast<unsigned char>(call[i]);
        // The shift needs the top bit free: 127 becomes 254, while 128 would lose its bit in the
        // byte.
        if (c < 32 || c > 127)
            throw unencodable(address, "callsign character outside 32 to 127");
        field[i] = static_cast<char>(c << 1);
    }
    // SSID 7 with the repeated flag gives 0x0E | 0x80 = 0x8E.
    field[CallSize] = static_cast<char>((ssid << 1) | flags);
    return field;
}

std::string encodeVia(const std::string& Via)
{
    std::string fields;
    // StrParse gives one empty piece for an empty text, which would be encoded as a field of
    // blanks.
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
    std::string addresses = encodeAddress(To, 0) + encodeAddress(From, 0) + encodeVia(Via);
    // The last byte is the SSID byte of the last via field, or of From when Via is empty; 0x0E
    // becomes 0x0F there. decodeFrame stops at this bit.
    addresses.back() = static_cast<char>(addresses.back() | LastFieldBit);
    return addresses + "\x03\xF0" + Info;
}

Frame decodeFrame(std::string_view bytes)
{
    Frame frame;
    std::string field;
    size_t at = 0;
    while (at < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[at++]);
        field += static_cast<char>((b & 0xFE) >> 1);
        // The seventh byte is the SSID byte, already shifted right: 0x8E arrives as 0x47, whose
        // low four bits give "-7" and whose 0x40 is the repeated flag.
        if (field.size() == CallSize + 1) {
            const auto s = static_cast<unsigned char>(field.back());
            field.pop_back();
            std::string call = trimBlanks(field);
            if ((s & 0x0F) != 0)
                call += "-" + std::to_string(s & 0x0F);
            if (frame.Addresses == 0) {
                frame.To = call;
            } else if (frame.Addresses == 1) {
                frame.From = call;
            } else {
                if ((s & 0x40) != 0)
                    call += "*";
                frame.Via += call + ",";
            }
            ++frame.Addresses;
            field.clear();
        }
        // Tested on each byte, so the bit in mid-field ends the addresses too; the unfinished
        // field is dropped and not counted.
        if ((b & LastFieldBit) != 0)
            break;
    }
    if (!frame.Via.empty())
        frame.Via.pop_back();

    // at now stands just past the addresses. A missing control byte reads as 0, so such a frame
    // gets Kind "I".
    const auto control = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
    if ((control & 0x01) == 0)
        frame.Kind = "I";
    else
        frame.Kind = (control & 0x03) == 0x01 ? "S" : "U";
    frame.PID = at + 1 < bytes.size() ? std::string(bytes.substr(at + 1, 1)) : std::string();
    frame.Info = at + 2 < bytes.size() ? std::string(bytes.substr(at + 2)) : std::string();
    return frame;
}

} // namespace kestrin::ax25
