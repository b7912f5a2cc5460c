// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrin::kiss {

constexpr char FEND = '\xC0';
constexpr char FESC = '\xDB';
constexpr char TFEND = '\xDC';
constexpr char TFESC = '\xDD';
// The command byte and the AX.25 bytes between two FENDs; a longer run is no
// frame a TNC sends, and holding it would let a noisy line fill the memory.
constexpr size_t MaxFrameBytes = 2048;

// The low nibble of the command byte; the high one is the port.
enum class Command : uint8_t { Data = 0, TxDelay = 1, Persist = 2, SlotTime = 3 };

// FEND, the command byte and the payload escaped, FEND.
std::string encodeFrame(int kissPort, Command command, std::string_view payload);

// What the intake dropped, by cause, since the link was opened.
struct DropCounts {
    uint64_t strayBytes = 0;  // bytes outside any frame
    uint64_t badEscapes = 0;  // FESC followed by neither TFEND nor TFESC
    uint64_t oversized = 0;   // frames over MaxFrameBytes
    uint64_t undecodable = 0; // data frames whose AX.25 header does not read
    uint64_t total() const { return strayBytes + badEscapes + oversized + undecodable; }
    bool operator==(const DropCounts&) const = default;
};

// Splits a byte stream into frames, whatever the reads' boundaries. The stream
// starts unsynchronised: bytes before the first FEND belong to no frame. After a
// fault, everything up to the next FEND is dropped and the frame after it is taken.
class Deframer {
public:
    // Each whole, non-empty frame, unescaped: the command byte first.
    using FrameTaker = std::function<void(std::string_view frame)>;

    void feed(std::string_view bytes, const FrameTaker& take);
    void reset(); // a new link starts unsynchronised, with no counts
    DropCounts& drops() { return counts; }
    const DropCounts& drops() const { return counts; }

private:
    enum class State { Hunting, Discarding, InFrame, Escaped };
    State state = State::Hunting;
    std::string frame;
    DropCounts counts;
};

} // namespace kestrin::kiss
