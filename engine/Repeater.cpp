// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Repeater.h"

#include "base/Text.h"
#include "engine/Rules.h"
#include "network/Coordinates.h"

#include <cstdlib>

namespace kestrin {

namespace {

// Ports 1..101 have a PortEnabled entry (AGWPE's 0-based index); others are never repeated.
bool portEnabled(const PortEnabled& enabled, int port)
{
    // Port 0 must be refused before the subtraction, which would turn it into a huge index once
    // cast to size_t.
    return port >= 1 && port <= TableSize && enabled[static_cast<size_t>(port - 1)];
}

} // namespace

bool Repeater::decide(Packet& packet, const DecisionInputs& in)
{
    const DigiSettings& s = settings;
    // Emptied before the checks, so that a frame refused early does not leave the outcomes of the
    // frame before it in further().
    furtherOutcomes.clear();
    if (!s.Enabled)
        packet.Message = "Ignored - Digi Off";
    else if (packet.From == callsignOf(s, in.port))
        packet.Message = "Ignored - My Station";
    else if (!portEnabled(in.portEnabled, in.port))
        packet.Message = "Ignored - Wrong Port";
    else if (!in.aprs)
        packet.Message = "Ignored - Not APRS";
    else {
        in.admitted();
        // Asked before the rules and the filter, so a copy that they would refuse still drops the
        // held repeat.
        if (in.heldCopyDropped()) {
            decisions.step([] {
                return std::string("ViscousDelay: another copy heard while the repeat was held; "
                                   "the held repeat is dropped");
            });
            packet.Message = "Ignored - Held Repeat Dropped";
        } else if (bCheckIgate(tracer, s, packet))
            packet.Message = "Ignored - Igate Traffic";
        else if (!CheckRules(tracer, in.rules, decisions, packet))
            packet.Message = "Ignored - Failed Rules";
        else if (!s.Filter.empty() && !passesFilter(packet, in.positions))
            packet.Message = "Ignored - Filter";
        else
            decideRoutes(packet, in.port, in.positions);
    }
    return packet.Message.empty();
}

void Repeater::readRoutes()
{
    // Parsed again only when a key's text changes; otherwise each route keeps the FilterStep it
    // has used so far.
    if (routeKeys == settings.Routes)
        return;
    routeKeys = settings.Routes;
    routes.clear();
    for (Route& route : routesOf(settings))
        routes.push_back({std::move(route), {}});
}

void Repeater::decideRoutes(Packet& packet, int port, StationPositions& positions)
{
    readRoutes();
    if (routes.empty()) {
        Digi(packet, port);
        return;
    }
    // The route back to the same port works on the caller's packet, as decide answers from its
    // Message; a route to another port works on a copy and reports through furtherOutcomes.
    bool toItself = false;
    for (RouteState& route : routes) {
        if (route.route.from != port)
            continue;
        if (route.route.to == port) {
            toItself = true;
            decideRoute(packet, route, positions);
            continue;
        }
        routed = packet;
        decideRoute(routed, route, positions);
        furtherOutcomes.push_back({route.route.key, port, route.route.to, routed.Message, routed.TxVia});
    }
    // decide then returns false for this port, even if a route to another port repeats the frame.
    if (!toItself) {
        decisions.step([&] { return "no route repeats port " + std::to_string(port) + " to itself"; });
        packet.Message = "Ignored - No Route";
    }
    const qint64 now = clock.utcSeconds();
    const std::string from = trimBlanks(packet.From);
    const std::string key = packet.From + packet.To + packet.Data;
    // Recorded only after the routes are decided, or the frame would meet itself as a duplicate,
    // and recorded whatever the outcome. The memory belongs to the transmitting port: with 1>3 and
    // 2>3, a frame heard on port 1 is known for port 3 when port 2 hears it.
    for (const RouteState& route : routes)
        if (route.route.from == port)
            heardFor[route.route.to].record(from, key, packet.Via, packet.Data, now, settings.Dupe);
}

void Repeater::decideRoute(Packet& packet, RouteState& state, StationPositions& positions)
{
    const Route& route = state.route;
    decisions.step([&] {
        return routeRow(route.key, route.from, route.to) + (route.filter.empty() ? "" : " " + route.filter);
    });
    // The copy may carry the result of the route to the same port decided just before, such as a
    // refusal that does not hold here.
    packet.Message.clear();
    packet.TxVia.clear();
    const PortNames names = routeNames(settings, route.from, route.to);
    // decide has checked the receiving port's callsign already; the transmitting port may have
    // another.
    if (route.to != route.from && packet.From == names.Callsign) {
        packet.Message = "Ignored - My Station";
        return;
    }
    if (!route.filter.empty()
        && !state.filter.passes(route.filter, packet, placesOf(positions), positions, decisions,
                                "Route " + std::to_string(route.key) + " filter")) {
        packet.Message = "Ignored - Filter";
        return;
    }
    // A source's repeats are counted on each route by itself.
    rateBucket.assign(packet.From);
    // N0CALL is counted under N0CALL on the route to the same port and under N0CALL>2 on a route
    // from 1 to 2.
    if (route.to != route.from)
        rateBucket.append(">").append(std::to_string(route.to));
    // heardFor makes an empty list at a port's first use. The step holds references to that list
    // and to rateBucket, so neither may be replaced while digiFor runs.
    digiFor(packet, {route.from, route.to, names, heardFor[route.to], rateBucket});
}

FilterPlaces Repeater::placesOf(StationPositions& positions) const
{
    std::optional<AprsPosition> own;
    if (!settings.Latitude.empty() && !settings.Longitude.empty())
        own = AprsPosition{sConvertPos(settings.Latitude), sConvertPos(settings.Longitude)};
    return {own, &positions};
}

bool Repeater::passesFilter(const Packet& packet, StationPositions& positions)
{
    return filter.passes(settings.Filter, packet, placesOf(positions), positions, decisions);
}

bool Repeater::bCheckDup(Packet& packet)
{
    return duplicateIn(packet, heardList);
}

bool Repeater::duplicateIn(Packet& packet, const HeardList& heard)
{
    return tracer.run("bCheckDup", false, [&] {
        packet.Message.clear();
        if (heard.isEmpty())
            return false;
        const qint64 now = clock.utcSeconds();
        const HeardEntry* entry = heard.heardWithin(packet, now, settings.Dupe);
        if (!entry)
            return false;
        packet.Message = "Dup Failed";
        decisions.step([&] {
            // The absolute value keeps the age positive when the clock was set back: recorded at
            // 1000 and met at 970 reads 30 s.
            return "duplicate of the frame from " + entry->Station + " heard "
                 + std::to_string(std::llabs(entry->LastHeard - now)) + " s ago (Dupe="
                 + std::to_string(settings.Dupe) + " s)";
        });
        return true;
    });
}

void Repeater::UpdateHeardList(const Packet& packet, const std::string& from, const std::string& key)
{
    tracer.run("UpdateHeardList", [&] {
        heardList.record(trimBlanks(from), key, packet.Via, packet.Data, clock.utcSeconds(), settings.Dupe);
    });
}

} // namespace kestrin
