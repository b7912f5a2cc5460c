// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Packet.h"
#include "digipeater/HeldRepeats.h"
#include "digipeater/StatusView.h"

#include <cstdint>
#include <string>

namespace kestrin {

// The width of each of the four cells of a daily-log record (two lines of two cells).
constexpr size_t LogColumn = 132;

struct Context;
class FrameSender;
class DigiMessages;

// The received-frame side of the status window: judges, repeats, shows and logs each frame.
class FrameHandler {
public:
    FrameHandler(Context& ctx, FrameSender& sender, DigiMessages& messages, StatusView& view,
                 const ViewOptions& options);

    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port);

    // Sends the held repeats whose ViscousDelay is up, each shown as a row pair of its own.
    void sendDueRepeats();

    Packet packet; // the frame being handled
    HeldRepeats held;

private:
    // Scrolling, the heard list for traffic, the log and the trim.
    void finish(bool traffic);
    // Appends the frame's line pair to the day's log in the data folder.
    void appendFrameLog();
    // Trims both lists to the Buffer setting.
    void trim();

    Context& ctx;
    FrameSender& sender;
    DigiMessages& messages;
    StatusView& view;
    const ViewOptions& options;
    // The frame's status lines and heard-list key, kept with their room from frame to frame.
    std::string in1, in2, out1, out2, key;
    std::string time;                    // "HH:mm:ss " of stampSecond
    int64_t stampSecond = INT64_MIN;
};

} // namespace kestrin
