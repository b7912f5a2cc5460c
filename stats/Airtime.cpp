// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/Airtime.h"

#include <algorithm>
#include <array>

namespace kestrin {

namespace {

constexpr int FlagBits = 8;
constexpr int AddressBytes = 7;

// Byte by byte, for the cost of a frame: the reflected CRC-16/X.25, and the
// stuffing of one byte after a run of 0..4 ones.
constexpr std::array<uint16_t, 256> CrcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        // One entry is the effect of eight shift steps on one byte, low bit first, with 0x8408 as
        // the reversed polynomial; the checksum then needs one lookup per byte.
        unsigned crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
        table[n] = static_cast<uint16_t>(crc);
    }
    return table;
}();

struct Stuffing {
    uint8_t stuffed;
    uint8_t onesAfter;
};

// The row is the run of ones carried in, the column the byte. Five rows are enough: a fifth one
// adds the stuffed 0 and clears the run, so no byte ends with more than four.
constexpr std::array<std::array<Stuffing, 256>, 5> StuffingTable = [] {
    std::array<std::array<Stuffing, 256>, 5> table{};
    for (int before = 0; before < 5; ++before)
        for (int byte = 0; byte < 256; ++byte) {
            int ones = before;
            int stuffed = 0;
            for (int bit = 0; bit < 8; ++bit) {
                ones = (byte >> bit) & 1 ? ones + 1 : 0;
                if (ones == 5) {
                    ++stuffed;
                    ones = 0;
                }
            }
            table[static_cast<size_t>(before)][static_cast<size_t>(byte)] = {static_cast<uint8_t>(stuffed),
                                                                            static_cast<uint8_t>(ones)};
        }
    return table;
}();

} // namespace

uint16_t frameCheckSequence(std::string_view bytes)
{
    // X.25 starts from all ones and sends the complement; the text "123456789" gives 0x906E.
    uint16_t crc = 0xFFFF;
    for (const char c : bytes)
        crc = static_cast<uint16_t>((crc >> 8) ^ CrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF]);
    return static_cast<uint16_t>(~crc);
}

int stuffedBits(std::string_view bytes)
{
    int bits = 0;
    int ones = 0;
    for (const char c : bytes) {
        // Two bytes 0xFF: the first stuffs one 0 and leaves a run of 3, the second stuffs two and
        // leaves 1, so the result is 16 + 3 = 19 bits.
        const Stuffing& step = StuffingTable[ones][static_cast<unsigned char>(c)];
        bits += 8 + step.stuffed;
        ones = step.onesAfter;
    }
    return bits;
}

namespace {

// A frame's bits on air, taken byte by byte as they would leave: the check
// sequence and the stuffing run on, and no frame is built for them.
class OnAir {
public:
    void add(uint8_t byte)
    {
        crc = static_cast<uint16_t>((crc >> 8) ^ CrcTable[(crc ^ byte) & 0xFF]);
        const Stuffing& step = StuffingTable[ones][byte];
        bits += 8 + step.stuffed;
        ones = step.onesAfter;
    }
    int withCheckSequence()
    {
        const auto fcs = static_cast<uint16_t>(~crc);
        add(static_cast<uint8_t>(fcs & 0xFF));
        add(static_cast<uint8_t>(fcs >> 8));
        return bits;
    }

private:
    uint16_t crc = 0xFFFF;
    int bits = 0;
    int ones = 0;
};

// The SSID after the "-" as the encoder reads it: the leading number, sign and all, 0 when there is none.
int ssidOf(std::string_view text)
{
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    int value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000);
    return negative ? -value : value;
}

// One address field as the frame encoder lays it out: six shifted callsign characters, blank-padded
// or cut, and the SSID byte, with its reserved bits set on air (AX.25 2.0). False where it refuses.
bool addAddress(OnAir& air, std::string_view address, uint8_t flags)
{
    constexpr size_t CallSize = AddressBytes - 1;
    std::string_view call = address;
    int ssid = 0;
    if (const size_t dash = address.find('-'); dash != std::string_view::npos) {
        call = address.substr(0, dash);
        ssid = ssidOf(address.substr(dash + 1));
    }
    if (ssid < 0 || ssid > 15)
        return false;
    for (size_t i = 0; i < CallSize; ++i) {
        const auto c = i < call.size() ? static_cast<unsigned char>(call[i]) : ' ';
        if (c < 32 || c > 127)
            return false;
        air.add(static_cast<uint8_t>(c << 1));
    }
    air.add(static_cast<uint8_t>((ssid << 1) | flags));
    return true;
}

// To, From and the via path, the last field marked: false when one cannot be carried.
bool addAddresses(OnAir& air, std::string_view From, std::string_view To, std::string_view Via)
{
    constexpr uint8_t Reserved = 0x60, Command = 0x80, Repeated = 0x80, Last = 0x01;
    if (!addAddress(air, To, Reserved | Command) || !addAddress(air, From, Reserved | (Via.empty() ? Last : 0)))
        return false;
    for (bool more = !Via.empty(); more;) {
        const size_t comma = Via.find(',');
        more = comma != std::string_view::npos; // "A," ends in an empty element, as in the encoder
        std::string_view element = Via.substr(0, comma);
        Via = more ? Via.substr(comma + 1) : std::string_view();
        uint8_t flags = Reserved | (more ? 0 : Last);
        if (element.ends_with('*')) {
            element.remove_suffix(1);
            flags |= Repeated;
        }
        if (!addAddress(air, element, flags))
            return false;
    }
    return true;
}

} // namespace

double airtimeMs(std::string_view From, std::string_view To, std::string_view Via, std::string_view Data, int baud)
{
    int bits = 0;
    OnAir air;
    if (addAddresses(air, From, To, Via)) {
        air.add(0x03); // UI
        air.add(0xF0); // no layer 3
        for (const char c : Data)
            air.add(static_cast<uint8_t>(c));
        bits = air.withCheckSequence();
    } else {
        const auto vias = Via.empty() ? 0 : std::ranges::count(Via, ',') + 1;
        bits = static_cast<int>((AddressBytes * (2 + vias) + 2 + static_cast<long>(Data.size()) + 2) * 8);
    }
    return 1000.0 * (bits + 2 * FlagBits) / std::max(baud, 1);
}

} // namespace kestrin
