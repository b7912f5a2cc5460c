// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS TNC protocol (1987): FEND, a command byte, the data with FEND and FESC escaped, FEND.
#include "kiss/KissFraming.h"

#include <algorithm>

namespace kestrin::kiss {

namespace {

// The length of the run of bytes before the first FEND or FESC.
size_t plainRun(std::string_view bytes)
{
    return static_cast<size_t>(std::ranges::find_if(bytes, [](char c) { return c == FEND || c == FESC; }) -
                               bytes.begin());
}

} // namespace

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
    // The bytes between two that need escaping go in as one run.
    while (!payload.empty()) {
        size_t run = plainRun(payload);
        bytes.append(payload.substr(0, run));
        if (run < payload.size())
            escaped(payload[run++]);
        payload.remove_prefix(run);
    }
    bytes += FEND;
    return bytes;
}

void Deframer::feed(std::string_view bytes, const FrameTaker& take)
{
    for (size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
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
                // The bytes up to the next FEND or FESC go in as one run. Only one byte past the
                // limit is taken: the frame is dropped then, and the rest of the run with it.
                const size_t run = plainRun(bytes.substr(at));
                frame.append(bytes.substr(at, std::min(run, MaxFrameBytes + 1 - frame.size())));
                at += run - 1;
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
