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
#include "engine/Routes.h"
#include "errors/Tracer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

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

// The outcome of a route to another port than the one the frame was heard on.
struct RouteOutcome {
    int key = 0; // Route k
    int from = 0, to = 0;
    std::string Message; // the reason it is not repeated there; empty: repeated with TxVia
    std::string TxVia;
    bool repeated() const { return Message.empty(); }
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

    // The whole decision, in its order of checks: true when the frame is repeated on
    // the port it was heard on, with the repeat's path in TxVia; otherwise the reason
    // is in Message. The routes to other ports leave their outcomes in further().
    bool decide(Packet& packet, const DecisionInputs& in);
    // The outcomes of the last decision's routes to other ports, in the order of their keys.
    const std::vector<RouteOutcome>& further() const { return furtherOutcomes; }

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
    // What one route's path rules read: whose names, which memory of duplicates, which rate bucket.
    struct RouteStep {
        int from = 0, to = 0;
        PortNames names;
        const HeardList& heard;
        const std::string& rateBucket; // MaxPerSourcePerMinute's
    };
    struct RouteState {
        Route route;
        FilterStep filter;
    };

    void digiFor(Packet& packet, const RouteStep& route);
    bool duplicateIn(Packet& packet, const HeardList& heard);
    // Decides each route from the port; with no Route keys, the port repeats to itself.
    void decideRoutes(Packet& packet, int port, StationPositions& positions);
    void decideRoute(Packet& packet, RouteState& route, StationPositions& positions);
    void readRoutes();
    FilterPlaces placesOf(StationPositions& positions) const;
    bool passesFilter(const Packet& packet, StationPositions& positions);
    bool bRateAllowed(Packet& packet, const std::string& bucket);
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
    std::array<std::string, MaxRoutes> routeKeys{}; // the Route keys that routes were read from
    std::vector<RouteState> routes;
    // With routes, duplicates are looked for in what each transmitting port was decided for.
    std::map<int, HeardList> heardFor;
    std::vector<RouteOutcome> furtherOutcomes;
    Packet routed;           // a route's copy of the frame, its room kept from frame to frame
    std::string rateBucket;  // likewise
};

} // namespace kestrin
