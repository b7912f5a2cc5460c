// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/Airtime.h"

#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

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

double airtimeMs(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                 int baud)
{
    int bits = 0;
    try {
        std::string frame = ax25::encodeUiFrame(From, To, Via, Data);
        // On air each SSID byte has its reserved bits set, and the destination's the command bit (AX.25 2.0).
        const size_t addresses = frame.size() - Data.size() - 2;
        // Visits offsets 6, 13, 20 and so on, the last byte of each address. The 2 taken off above
        // is the control and protocol bytes between addresses and data.
        for (size_t at = AddressBytes - 1; at < addresses; at += AddressBytes)
            frame[at] = static_cast<char>(frame[at] | (at == AddressBytes - 1 ? 0xE0 : 0x60));
        // Taken after the SSID bits are set, since it covers them, and appended before stuffing,
        // since it is stuffed as well.
        const uint16_t fcs = frameCheckSequence(frame);
        frame += static_cast<char>(fcs & 0xFF);
        frame += static_cast<char>(fcs >> 8);
        bits = stuffedBits(frame);
    } catch (const Failure&) {
        const auto vias = Via.empty() ? 0 : std::ranges::count(Via, ',') + 1;
        // Two vias and 10 data bytes: 7 * 4 + 2 + 10 + 2 = 42 bytes, or 336 bits.
        bits = static_cast<int>((AddressBytes * (2 + vias) + 2 + static_cast<long>(Data.size()) + 2) * 8);
    }
    // Flags are added here because they are never stuffed. The lower limit of 1 keeps a zero or
    // negative rate from dividing by zero or giving a negative time.
    return 1000.0 * (bits + 2 * FlagBits) / std::max(baud, 1);
}

} // namespace kestrin
