// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PacketFilter.h"
#include "igate/AprsIsCode.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrin::igate {

struct DownSettings {
    std::string igateCall;
    std::string txPath;
    int heardMinutes = 30;
    int maxHopsTo = 2;
    int perMinute = 6, perFiveMinutes = 10; // TxLimit
    const PacketFilter* filter = nullptr;   // IsToRfFilter: other packets that may go down
    FilterPlaces places;
};

// A frame for the air, or why not.
struct DownVerdict {
    std::string To, Via, Data; // Data empty: not sent, for `why`
    std::string why;
    bool sent() const { return !Data.empty(); }
};

// APRS-IS to RF: a message goes on the air only for a station heard here
// lately and near, that APRS-IS has not heard since, from a sender not heard
// here itself, never twice within a minute and never past the rate limit.
// Times are the station clock's seconds; the tables are capped, oldest first.
class DownGate {
public:
    static constexpr std::size_t MaxStations = 1024;
    static constexpr qint64 DuplicateSeconds = 60;
    static constexpr qint64 SenderHeardSeconds = 60;

    // A frame heard on the air from `call`, `hops` digipeaters away.
    void heardOnRf(std::string_view call, int hops, qint64 now);
    // A frame that went on the air, from this IGate or repeated by the digipeater: its copy within a minute stays off.
    void sentOnRf(std::string_view from, std::string_view data, qint64 now);
    // The stations heard on the air within the last `minutes`, for the status beacon's LOC_CNT.
    int heardOnRfWithin(int minutes, qint64 now) const;
    // A line from APRS-IS: its verdict; the sender counts as heard on APRS-IS afterwards.
    DownVerdict judge(const IsPacket& packet, const DownSettings& settings, qint64 now);

private:
    struct Heard {
        qint64 rf = 0, is = 0; // 0: never
        int hops = 0;
    };
    Heard& entry(std::string_view call, qint64 now);
    std::string whyNot(const IsPacket& packet, const DownSettings& settings, qint64 now, bool& courtesy);
    bool overLimit(const DownSettings& settings, qint64 now);

    std::unordered_map<std::string, Heard> heard;
    std::deque<std::pair<std::string, qint64>> heardOrder; // first heard first
    std::map<std::string, qint64> recentlySent; // "FROM:data", when
    std::deque<qint64> sends;                   // this IGate's transmissions, for TxLimit
    std::map<std::string, bool> courtesyDue;    // senders of messages gated down, before their next position
};

// The IGate's status beacon text, as the peers send it.
std::string statusText(long messagesGated, int localStations);

// The hops a frame has come, as its path shows: the used elements, and what a WIDEn-N has counted down.
int hopsTaken(std::string_view via);

} // namespace kestrin::igate
