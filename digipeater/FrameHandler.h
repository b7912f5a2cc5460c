// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digipeater/FrameReport.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace kestrin {

struct Context;
class FrameSender;
class DigiMessages;

// The received-frame side of the station: judges and repeats each frame, keeps
// the heard list, then reports it. The repeat has left before anyone hears of it.
class FrameHandler final : public QObject {
    Q_OBJECT

public:
    FrameHandler(Context& ctx, FrameSender& sender, DigiMessages& messages)
        : ctx(ctx), sender(sender), messages(messages) {}

    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port);

    const Packet& packet() const { return report.packet; } // the frame last handled

signals:
    // Once per frame, inside its handling: a subscriber's failure is reported as the frame's.
    void reported(const FrameReport& report);

private:
    Context& ctx;
    FrameSender& sender;
    DigiMessages& messages;
    // Assigned, not rebuilt: the texts keep their room from frame to frame.
    FrameReport report;
    std::string key;                     // the heard-list key
    std::string time;                    // "HH:mm:ss " of stampSecond
    int64_t stampSecond = INT64_MIN;
};

} // namespace kestrin
