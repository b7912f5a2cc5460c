// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS TNC protocol (1987): FEND, a command byte, the data with FEND and FESC escaped, FEND.
#include "kiss/KissFraming.h"

namespace kestrin::kiss {

std::string encodeFrame(int kissPort, Command command, std::string_view payload)
{
    std::string bytes;
    bytes.reserve(payload.size() + 4);
    bytes += FEND;
    // The command byte is escaped as the payload is: data on KISS port 12 is 0xC0.
    const auto escaped = [&bytes](char c) {
        if (c == FEND)
            bytes.append({FESC, TFEND});
        else if (c == FESC)
            bytes.append({FESC, TFESC});
        else
            bytes += c;
    };
    escaped(static_cast<char>(((kissPort & 0x0F) << 4) | static_cast<uint8_t>(command)));
    for (const char c : payload)
        escaped(c);
    bytes += FEND;
    return bytes;
}

void Deframer::feed(std::string_view bytes, const FrameTaker& take)
{
    for (char c : bytes) {
        switch (state) {
        case State::Hunting:
            if (c == FEND) {
                state = State::InFrame;
                frame.clear();
            } else {
                ++counts.strayBytes;
            }
            break;
        case State::Discarding: // the rest of a frame already counted
            if (c == FEND) {
                state = State::InFrame;
                frame.clear();
            }
            break;
        case State::InFrame:
            if (c == FEND) {
                // Back-to-back FENDs are a TNC's way to resynchronise: no frame between them.
                if (!frame.empty())
                    take(frame);
                frame.clear();
            } else if (c == FESC) {
                state = State::Escaped;
            } else {
                frame += c;
            }
            break;
        case State::Escaped:
            if (c == TFEND || c == TFESC) {
                frame += c == TFEND ? FEND : FESC;
                state = State::InFrame;
            } else {
                ++counts.badEscapes;
                frame.clear();
                // A FEND right after the FESC still ends the broken frame and starts the next.
                state = c == FEND ? State::InFrame : State::Discarding;
            }
            break;
        }
        if (frame.size() > MaxFrameBytes) {
            ++counts.oversized;
            frame.clear();
            state = State::Discarding;
        }
    }
}

void Deframer::reset()
{
    state = State::Hunting;
    frame.clear();
    counts = DropCounts{};
}

} // namespace kestrin::kiss
