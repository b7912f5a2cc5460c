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
    return port >= 1 && port <= TableSize && enabled[static_cast<size_t>(port - 1)];
}

} // namespace

bool Repeater::decide(Packet& packet, const DecisionInputs& in)
{
    const DigiSettings& s = settings;
    if (!s.Enabled)
        packet.Message = "Ignored - Digi Off";
    else if (packet.From == s.Callsign)
        packet.Message = "Ignored - My Station";
    else if (!portEnabled(in.portEnabled, in.port))
        packet.Message = "Ignored - Wrong Port";
    else if (!in.aprs)
        packet.Message = "Ignored - Not APRS";
    else {
        in.admitted();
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
            Digi(packet, in.port);
    }
    return packet.Message.empty();
}

bool Repeater::passesFilter(const Packet& packet, StationPositions& positions)
{
    std::optional<AprsPosition> own;
    if (!settings.Latitude.empty() && !settings.Longitude.empty())
        own = AprsPosition{sConvertPos(settings.Latitude), sConvertPos(settings.Longitude)};
    return filter.passes(settings.Filter, packet, {own, &positions}, positions, decisions);
}

bool Repeater::bCheckDup(Packet& packet)
{
    return tracer.run("bCheckDup", false, [&] {
        packet.Message.clear();
        if (heardList.isEmpty())
            return false;
        const qint64 now = clock.utcSeconds();
        const HeardEntry* entry = heardList.heardWithin(packet, now, settings.Dupe);
        if (!entry)
            return false;
        packet.Message = "Dup Failed";
        decisions.step([&] {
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
