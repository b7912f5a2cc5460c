// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/Packet.h"
#include "base/RegionTable.h"
#include "engine/DecisionTrace.h"
#include "engine/HeardList.h"
#include "engine/RateLimit.h"
#include "errors/Tracer.h"

#include <string>

namespace kestrin {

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

    // Decides whether this station repeats the frame: leaves the rewritten path in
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
};

} // namespace kestrin
