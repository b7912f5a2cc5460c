// SPDX-License-Identifier: GPL-3.0-or-later
// Path rules after the New n-N Paradigm: each WIDEn-N and TRACEn-N hop counts N down by one.
#include "engine/Repeater.h"

#include "base/StrParse.h"
#include "base/Text.h"
#include "base/ViaPath.h"
#include "engine/Routes.h"
#include "engine/Rules.h"
#include "network/Coordinates.h"
#include "network/Positions.h"

#include <algorithm>

namespace kestrin {

namespace {

// Decides whether a frame is repeated and with which digipeater path. Repeater::Digi splits Via
// into elements and runs the checks in turn: own mark in the path, DirectOnly, regions,
// duplicates, digi-from table. Then the first unmarked element is rewritten, by preempt() or else
// by the first hop rule that fits, and the rate limit is asked last. A refusal leaves its reason
// in Message; an empty Message at the end means repeat, with the new path in TxVia.
constexpr size_t MaxRepeaters = 8; // AX.25 carries at most eight digipeaters

int hopsAsked(const std::string& element)
{
    // Reads the last character as a digit, so WIDE2-1 gives 1. The callers have matched the
    // element with isHopElement first.
    return element.back() - '0';
}

// Names are matched whole: a part of one (LAY of RELAY) is another station's name.
// Callsign and SubAlias are this station's alone, those of the receiving port as well.
bool namesThisStation(const PortNames& n, const std::string& element)
{
    // The receiving port's names are most often the very same texts.
    return !element.empty()
        && (element == n.Callsign || element == n.SubAlias || (&n.rxCallsign != &n.Callsign && element == n.rxCallsign)
            || (&n.rxSubAlias != &n.SubAlias && element == n.rxSubAlias));
}

// Those and each item of Alias: every name the station answers to.
bool answersTo(const PortNames& n, const std::vector<std::string>& aliases, const std::string& element)
{
    return namesThisStation(n, element) || (!element.empty() && std::ranges::find(aliases, element) != aliases.end());
}

// The element that takes the place of one naming this station: a callsign, the receiving
// port's too, becomes the transmitting port's, marked; any other name its SubAlias.
std::string takenAs(const PortNames& n, const std::string& element)
{
    return (element == n.Callsign || element == n.rxCallsign ? n.Callsign : n.SubAlias) + "*";
}

// An unmarked element naming this station, if any. Alias is left out: its names
// (RELAY, WIDE) are every digipeater's, and must not open the digi-from check.
const std::string* namedElement(const PortNames& n, const std::vector<std::string>& elements)
{
    const auto named = std::find_if(elements.begin(), elements.end(),
                                    [&](const std::string& e) { return !isMarked(e) && namesThisStation(n, e); });
    return named == elements.end() ? nullptr : &*named;
}

// The hops the path still asks: the N of every unused WIDEn-N and TRACEn-N, as aprx's maxreq counts them.
int hopsAskedByPath(const std::vector<std::string>& elements)
{
    int asked = 0;
    for (const std::string& e : elements)
        if (!isMarked(e) && (isHopElement(e, "WIDE") || isHopElement(e, "TRACE")))
            asked += hopsAsked(e);
    return asked;
}

// Each insertion of this station's call keeps the path within what AX.25 carries.
bool roomToInsert(const PortNames& n, const DecisionTrace& decisions, const std::vector<std::string>& elements)
{
    if (elements.size() < MaxRepeaters)
        return true;
    decisions.step([&] { return "path full (8 digipeaters): " + n.SubAlias + "* not inserted, the hop only counts down"; });
    return false;
}

// False, with the reason in Message, when the path asks more hops than MaxHops.
bool bHopsAllowed(const DigiSettings& s, const DecisionTrace& decisions, Packet& packet,
                  const std::vector<std::string>& elements)
{
    const int limit = s.MaxHops;
    if (limit <= 0)
        return true;
    const int asked = hopsAskedByPath(elements);
    const bool allowed = asked <= limit;
    decisions.step([&] {
        return "the path asks " + std::to_string(asked) + (asked == 1 ? " hop, " : " hops, ")
             + (allowed ? "within" : "more than")
             + " MaxHops=" + std::to_string(limit);
    });
    if (!allowed)
        packet.Message = "Ignored - Too Many Hops";
    return allowed;
}

// WIDEn-N counted down in place; with OwnCallInWide, written as Dire Wolf's digipeater
// writes it: SubAlias* before WIDEn-(N-1), and SubAlias* in place of the last hop.
void rewriteWide(const DigiSettings& s, const PortNames& n, const DecisionTrace& decisions,
                 std::vector<std::string>& elements, size_t next)
{
    std::string& element = elements[next];
    const int r = hopsAsked(element) - 1;
    if (!s.OwnCallInWide) {
        element = r > 0 ? element.substr(0, 6) + std::to_string(r) : element.substr(0, 5) + "*";
        return;
    }
    if (r <= 0) {
        element = n.SubAlias + "*";
        decisions.step([&] { return "OwnCallInWide: the last hop becomes " + n.SubAlias + "*"; });
        return;
    }
    element = element.substr(0, 6) + std::to_string(r);
    if (!roomToInsert(n, decisions, elements))
        return;
    elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(next), n.SubAlias + "*");
    decisions.step([&] { return "OwnCallInWide: " + n.SubAlias + "* inserted"; });
}

// Applies the first matching hop rule to the next hop; true when the path was rewritten.
bool rewriteNextHop(const DigiSettings& s, const PortNames& n, const DecisionTrace& decisions, Packet& packet,
                    std::vector<std::string>& elements, size_t next)
{
    std::string& element = elements[next];
    const auto hop = [&](const char* kind, bool enabled) {
        decisions.step([&] {
            return "next hop " + element + " (element " + std::to_string(next) + "): " + kind
                 + (enabled ? " enabled" : " disabled");
        });
    };

    if (isHopElement(element, "WIDE")) {
        hop("WIDEn-n", s.EnableWide);
        if (!s.EnableWide) {
            packet.Message = "Ignored - WIDEn-n Disabled";
            return false;
        }
        if (!bHopsAllowed(s, decisions, packet, elements))
            return false;
        rewriteWide(s, n, decisions, elements, next);
        return true;
    }
    if (isHopElement(element, "TRACE")) {
        hop("TRACEn-n", s.EnableTrace);
        if (!s.EnableTrace) {
            packet.Message = "Ignored - TRACEn-n Disabled";
            return false;
        }
        if (!bHopsAllowed(s, decisions, packet, elements))
            return false;
        const int r = hopsAsked(element) - 1;
        element = r > 0 ? element.substr(0, 6) + "-" + std::to_string(r) : element.substr(0, 6) + "*";
        if (roomToInsert(n, decisions, elements))
            elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(next), n.SubAlias + "*");
        return true;
    }

    const bool ours = answersTo(n, StrParse(s.Alias, ','), element);
    decisions.step([&] {
        return "next hop " + element + " (element " + std::to_string(next) + "): "
             + (ours ? "found in this station's names " : "not in this station's names ") + n.Callsign + ","
             + n.SubAlias + "," + s.Alias;
    });
    if (!ours)
        return false;
    element = takenAs(n, element);
    return true;
}

enum class Preempt { Off, Trace, Mark, Drop };

Preempt preemptOf(const std::string& text)
{
    if (text == "Trace")
        return Preempt::Trace;
    if (text == "Mark")
        return Preempt::Mark;
    if (text == "Drop")
        return Preempt::Drop;
    // Any other text, a different letter case included, turns preemption off.
    return Preempt::Off;
}

// When the next hop is not this station's own name, a later unused element
// naming it is taken now, ahead of any hop rule, and the unused elements before
// it written off as Dire Wolf's digipeater does: removed (Trace), marked used
// (Mark), or removed with every element before (Drop).
bool preempt(const DigiSettings& s, const PortNames& n, const DecisionTrace& decisions,
             std::vector<std::string>& elements, size_t next)
{
    const Preempt mode = preemptOf(s.Preempt);
    if (mode == Preempt::Off)
        return false;
    const std::vector<std::string> aliases = StrParse(s.Alias, ',');
    const auto own = [&](const std::string& e) { return answersTo(n, aliases, e); };
    if (own(elements[next]))
        return false;
    size_t at = next + 1;
    while (at < elements.size() && !isMarked(elements[at]) && !own(elements[at]))
        ++at;
    if (at >= elements.size() || isMarked(elements[at])) {
        decisions.step([&] { return "Preempt=" + s.Preempt + ": no later element names this station"; });
        return false;
    }
    const std::string taken = elements[at];
    elements[at] = takenAs(n, taken);
    const auto before = elements.begin() + static_cast<std::ptrdiff_t>(at);
    switch (mode) {
    case Preempt::Trace:
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(next), before);
        break;
    case Preempt::Mark:
        for (auto e = elements.begin() + static_cast<std::ptrdiff_t>(next); e != before; ++e)
            *e += '*';
        break;
    case Preempt::Drop:
        elements.erase(elements.begin(), before);
        break;
    case Preempt::Off:
        break;
    }
    decisions.step([&] {
        return "Preempt=" + s.Preempt + ": " + taken + " (element " + std::to_string(at) + ") taken now";
    });
    return true;
}

std::string positionText(const AprsPosition& p)
{
    std::string lat, lon;
    DecodeMicePos(p.latitude, p.longitude, lat, lon);
    return lat + " " + lon;
}

} // namespace

// Only a position known to lie outside every region refuses the frame; one without a position
// passes. regionHolding's 0 stands for no region.
bool Repeater::bInRegions(Packet& packet)
{
    if (!settings.RegionalDigi)
        return true;
    const std::optional<AprsPosition> position = aprsPosition(packet.To, packet.Received);
    if (!position) {
        decisions.step([] { return std::string("RegionalDigi: the frame carries no position"); });
        return true;
    }
    // Compared in the single precision the corners are read in, so a point typed as a corner is on its edge.
    const int region = regionHolding(regions, static_cast<float>(position->longitude),
                                     static_cast<float>(position->latitude));
    decisions.step([&] {
        return "RegionalDigi: " + positionText(*position)
             + (region ? " lies in region " + std::to_string(region) : " lies outside every region");
    });
    if (!region)
        packet.Message = "Ignored - Outside Regions";
    return region != 0;
}

// False, with the reason in Message, when the source has used up its repeats of the minute.
bool Repeater::bRateAllowed(Packet& packet, const std::string& bucket)
{
    const int perMinute = settings.MaxPerSourcePerMinute;
    if (perMinute <= 0)
        return true;
    int left = 0;
    const bool allowed = rateLimit.bTake(bucket, perMinute, clock.now(), left);
    decisions.step([&] {
        return "MaxPerSourcePerMinute=" + std::to_string(perMinute) + ": " + packet.From
             + (allowed ? " may be repeated, " + std::to_string(left) + " left" : " has no repeat left");
    });
    if (!allowed)
        packet.Message = "Ignored - Rate Limit";
    return allowed;
}

// False, with the reason in Message, when the port has used up its repeats of the minute.
bool Repeater::bChannelAllowed(Packet& packet, int port)
{
    const int perMinute = settings.MaxRepeatsPerMinute;
    if (perMinute <= 0)
        return true;
    int left = 0;
    const bool allowed = channelLimit.bTake(std::to_string(port), perMinute, clock.now(), left);
    decisions.step([&] {
        return "MaxRepeatsPerMinute=" + std::to_string(perMinute) + ": port " + std::to_string(port)
             + (allowed ? " may repeat, " + std::to_string(left) + " left" : " has no repeat left");
    });
    if (!allowed)
        packet.Message = "Ignored - Channel Rate Limit";
    return allowed;
}

void Repeater::Digi(Packet& packet, int port)
{
    digiFor(packet, {port, port, routeNames(settings, port, port), heardList, packet.From});
}

void Repeater::digiFor(Packet& packet, const RouteStep& route)
{
    const PortNames& names = route.names;
    tracer.run("Digi", [&] {
        packet.TxVia.clear();
        std::vector<std::string> elements = StrParse(packet.Via, ',');
        const int lastIndex = static_cast<int>(std::count(packet.Via.begin(), packet.Via.end(), ','));

        if (packet.Via.empty()) {
            packet.Message = "Ignored - No Digis";
            return;
        }
        for (const std::string* own : {&names.SubAlias, &names.rxSubAlias}) {
            if (packet.Via.find(*own + "*") != std::string::npos) {
                decisions.step([&] { return "the path holds " + *own + "*"; });
                packet.Message = "Ignored - Already Digi'd";
                return;
            }
            if (&names.rxSubAlias == &names.SubAlias)
                break;
        }
        if (settings.DirectOnly) {
            const auto used = std::ranges::find_if(elements, isMarked);
            if (used != elements.end()) {
                decisions.step([&] { return "DirectOnly: " + *used + " has repeated the frame already"; });
                packet.Message = "Ignored - Not Direct";
                return;
            }
            decisions.step([] { return std::string("DirectOnly: heard direct"); });
        }
        if (!bInRegions(packet))
            return;
        // A path naming this station gets past the duplicate and digi-from steps,
        // but only when the frame is not a duplicate.
        const bool duplicate = duplicateIn(packet, route.heard);
        const std::string* named = namedElement(names, elements);
        const bool addressed = named && !duplicate;
        if (!duplicate)
            decisions.step([&] { return "no duplicate within Dupe=" + std::to_string(settings.Dupe) + " s"; });
        if (addressed)
            decisions.step([&] { return "the path names this station (" + *named + "): past the duplicate and digi-from checks"; });
        if (duplicate && !addressed)
            return;
        if (!addressed && !bOkFrom(tracer, digiFrom, decisions, packet, elements, lastIndex, settings.NewDigisAllowed))
            return;

        bool rewritten = false;
        const auto next = std::find_if(elements.begin(), elements.end(), [](const std::string& e) { return !isMarked(e); });
        if (next != elements.end()) {
            const auto at = static_cast<size_t>(next - elements.begin());
            rewritten = preempt(settings, names, decisions, elements, at)
                     || rewriteNextHop(settings, names, decisions, packet, elements, at);
        } else {
            decisions.step([] { return std::string("every element is marked as repeated"); });
        }
        if (!rewritten && packet.Message.empty())
            packet.Message = "Ignored - Nothing to Do";
        if (rewritten && packet.Message.empty() && bRateAllowed(packet, route.rateBucket))
            bChannelAllowed(packet, route.to);
        packet.TxVia = joined(elements, ',');
    });
}

} // namespace kestrin
