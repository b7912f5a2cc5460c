// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "stats/ChannelStatistics.h"
#include "transport/FrameSender.h"

namespace kestrin {

// Counts the station's own frames as they leave: beacons or digi-to-digi
// messages, as the sender it stands for sends them. A failed send counts nothing.
class CountingSender final : public FrameSender {
public:
    CountingSender(FrameSender& next, ChannelStatistics& statistics, ChannelStatistics::Sent kind, const Clock& clock)
        : next(next), statistics(statistics), kind(kind), clock(clock) {}

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                     int Port, const std::string& FrameKind) override
    {
        next.SendUIFrame(From, To, Via, Data, Port, FrameKind);
        statistics.sent(kind, From, To, Via, Data, Port, clock.utcSeconds());
    }

private:
    FrameSender& next;
    ChannelStatistics& statistics;
    ChannelStatistics::Sent kind;
    const Clock& clock;
};

} // namespace kestrin
