// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/Packet.h"
#include "base/RegionTable.h"
#include "engine/DecisionTrace.h"
#include "engine/HeardList.h"
#include "engine/PacketFilter.h"
#include "engine/RateLimit.h"
#include "errors/Tracer.h"

#include <functional>
#include <string>

namespace kestrin {

// What the decision reads besides the packet and the station's settings.
struct DecisionInputs {
    int port = 0;      // heard on, 1-based
    bool aprs = false; // the frame type and PID are APRS's, as the codec reads them
    const PortEnabled& portEnabled;
    const RuleTable& rules;
    StationPositions& positions; // the last heard, while Filter names stations
    // Called once the frame passes the station's own checks, before any other:
    // the digi-from and position bookkeeping happens then, whatever follows.
    std::function<void()> admitted;
    // True when a repeat of this frame was being held and is now dropped: a copy came meanwhile.
    std::function<bool()> heldCopyDropped;
};

// The repeat decision and the memory it keeps: the heard list behind the
// duplicate check and the per-source rate limit, which nothing else writes.
class Repeater {
public:
    Repeater(const DigiSettings& settings, const DigiFromTable& digiFrom, const RegionTable& regions, const Clock& clock,
             const Tracer& tracer, const DecisionTrace& decisions)
        : settings(settings), digiFrom(digiFrom), regions(regions), clock(clock), tracer(tracer), decisions(decisions)
    {
    }
    Repeater(const Repeater&) = delete;
    Repeater& operator=(const Repeater&) = delete;

    // The whole decision, in its order of checks: true when the frame is repeated,
    // with the repeat's path in TxVia; otherwise the reason is in Message.
    bool decide(Packet& packet, const DecisionInputs& in);

    // The path rules and the checks that follow them: leaves the rewritten path in
    // TxVia and an empty Message, or the reason in Message.
    // port: the port heard on, whose repeats MaxRepeatsPerMinute counts.
    void Digi(Packet& packet, int port = 0);
    // True when From+To+Data was recorded within Dupe seconds; sets Message.
    bool bCheckDup(Packet& packet);
    void UpdateHeardList(const Packet& packet, const std::string& from, const std::string& key);
    // The status window was created again: the next frame recorded starts the list afresh.
    void forgetHeard() { heardList.markEmpty(); }

    const HeardList& heard() const { return heardList; }
    size_t rateLimitedSources() const { return rateLimit.size(); }

private:
    bool passesFilter(const Packet& packet, StationPositions& positions);
    bool bRateAllowed(Packet& packet);
    bool bChannelAllowed(Packet& packet, int port);
    // False, with the reason in Message, when RegionalDigi is set and the frame's position lies in no region.
    bool bInRegions(Packet& packet);

    const DigiSettings& settings;
    const DigiFromTable& digiFrom;
    const RegionTable& regions;
    const Clock& clock;
    const Tracer& tracer;
    const DecisionTrace& decisions;
    HeardList heardList;
    RateLimit rateLimit; // MaxPerSourcePerMinute
    RateLimit channelLimit; // MaxRepeatsPerMinute, a bucket per port
    FilterStep filter; // the Filter setting, parsed
};

} // namespace kestrin
