// SPDX-License-Identifier: GPL-3.0-or-later
#include "igate/DownGate.h"

#include "igate/UpGate.h"

#include <algorithm>

namespace kestrin::igate {

namespace {

// ":ADDRESSEE:text", the addressee padded to nine.
std::string_view addresseeOf(std::string_view data)
{
    // Eleven bytes are the two colons and the nine between them, even with no text after. ":N0CALL
    // :hi" gives N0CALL; an addressee of blanks gives an empty view, which the callers take as no
    // message.
    if (data.size() < 11 || data[0] != ':' || data[10] != ':')
        return {};
    std::string_view to = data.substr(1, 9);
    while (!to.empty() && to.back() == ' ')
        to.remove_suffix(1);
    return to;
}

bool isPosition(std::string_view data)
{
    return !data.empty() && std::string_view("!=/@`'").find(data.front()) != std::string_view::npos;
}

} // namespace

int hopsTaken(std::string_view via)
{
    int hops = 0;
    while (!via.empty()) {
        const size_t comma = via.find(',');
        const std::string_view element = via.substr(0, comma);
        if (element.ends_with('*')) {
            // WIDE2-1 has counted down once and adds 2 - 1 = 1. An untouched WIDE2-2 adds nothing,
            // because the last digit must be below the first.
            ++hops;
        } else if (element.size() == 7 && element.starts_with("WIDE") && element[5] == '-' && element[4] >= '1' &&
                   element[4] <= '7' && element[6] >= '0' && element[6] < element[4]) {
            hops += element[4] - element[6];
        }
        if (comma == std::string_view::npos)
            break;
        via.remove_prefix(comma + 1);
    }
    return hops;
}

int DownGate::heardOnRfWithin(int minutes, qint64 now) const
{
    // An rf of 0 marks a station known from APRS-IS alone, which is not counted. The limit itself
    // still counts: for 30 minutes, a station heard 1800 s ago.
    return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](const auto& station) {
        return station.second.rf != 0 && now - station.second.rf <= minutes * 60;
    }));
}

std::string statusText(long messagesGated, int localStations)
{
    return "<IGATE,MSG_CNT=" + std::to_string(messagesGated) + ",LOC_CNT=" + std::to_string(localStations);
}

DownGate::Heard& DownGate::entry(std::string_view call, qint64 now)
{
    // heardOrder holds one element for each call in the table, in the order they were added;
    // hearing a call again does not move it. Past MaxStations the front one leaves both, so the
    // reference returned, to a newer entry, stays good.
    auto [it, added] = heard.try_emplace(std::string(call));
    if (added) {
        heardOrder.emplace_back(it->first, now);
        if (heard.size() > MaxStations) {
            heard.erase(heardOrder.front().first);
            heardOrder.pop_front();
        }
    }
    return it->second;
}

void DownGate::heardOnRf(std::string_view call, int hops, qint64 now)
{
    Heard& h = entry(call, now);
    h.rf = now;
    h.hops = hops;
}

void DownGate::sentOnRf(std::string_view from, std::string_view data, qint64 now)
{
    // Old entries are swept out at each use, so what is left in the map is a duplicate by its
    // presence alone. The key leaves out destination and path: a copy that came another way is
    // still a copy.
    std::erase_if(recentlySent, [&](const auto& sent) { return now - sent.second >= DuplicateSeconds; });
    recentlySent[std::string(from) + ':' + std::string(data)] = now;
}

bool DownGate::overLimit(const DownSettings& settings, qint64 now)
{
    // Once sends of 300 s and older are gone, the size of the queue is the five-minute count. With
    // the defaults, 6 sends within 60 s or 10 within 300 s refuse the next.
    while (!sends.empty() && now - sends.front() >= 300)
        sends.pop_front();
    const auto lastMinute = std::count_if(sends.begin(), sends.end(), [&](qint64 t) { return now - t < 60; });
    return lastMinute >= settings.perMinute || static_cast<int>(sends.size()) >= settings.perFiveMinutes;
}

std::string DownGate::whyNot(const IsPacket& packet, const DownSettings& settings, qint64 now, bool& courtesy)
{
    static const std::vector<std::string_view> noGate{"TCPXX", "NOGATE", "RFONLY", "qAX"};
    if (const std::string_view word = forbiddingElement(packet.Via, noGate); !word.empty())
        return std::string(word) + " in the path";
    if (packet.Data.empty())
        return "empty info";
    const std::string_view to = addresseeOf(packet.Data);
    if (to.empty()) {
        const auto due = courtesyDue.find(std::string(packet.From));
        // After a message from this sender was gated down, its next position may follow without
        // passing the filter; judge then uses the permission up.
        if (due != courtesyDue.end() && isPosition(packet.Data)) {
            courtesy = true;
            return {};
        }
        // Without a filter nothing else goes down, the reverse of gateUp, where a missing filter
        // lets frames pass.
        if (settings.filter && !settings.filter->empty() &&
            settings.filter->match({packet.From, packet.To, packet.Via, packet.Data}, settings.places).passed)
            return {};
        return "not a message, and not passed by IsToRfFilter";
    }
    const auto addressee = heard.find(std::string(to));
    if (addressee == heard.end() || addressee->second.rf == 0 ||
        now - addressee->second.rf > settings.heardMinutes * 60)
        return "addressee not heard on RF in the last " + std::to_string(settings.heardMinutes) + " min";
    if (addressee->second.hops > settings.maxHopsTo)
        return "addressee heard " + std::to_string(addressee->second.hops) + " hops away";
    // A tie counts as heard on APRS-IS: with rf at 1000, an is of 1000 refuses and one of 999 does
    // not.
    if (addressee->second.is >= addressee->second.rf)
        return "addressee heard on APRS-IS since";
    if (const auto sender = heard.find(std::string(packet.From));
        sender != heard.end() && sender->second.rf != 0 && now - sender->second.rf < SenderHeardSeconds)
        return "sender heard on RF in the last minute";
    return {};
}

DownVerdict DownGate::judge(const IsPacket& packet, const DownSettings& settings, qint64 now)
{
    bool courtesy = false;
    DownVerdict verdict;
    verdict.why = whyNot(packet, settings, now, courtesy);
    if (verdict.why.empty()) {
        std::erase_if(recentlySent, [&](const auto& sent) { return now - sent.second >= DuplicateSeconds; });
        if (recentlySent.contains(std::string(packet.From) + ':' + std::string(packet.Data)))
            verdict.why = "sent in the last 60 s";
        else if (overLimit(settings, now))
            verdict.why = "over TxLimit";
    }
    // The sender is noted even when its packet is refused, but after the verdict: a new entry in a
    // full table could push out the addressee's before whyNot has read it.
    Heard& sender = entry(packet.From, now);
    sender.is = now;
    if (!verdict.why.empty())
        return verdict;
    verdict.To = "APZKES";
    verdict.Via = settings.txPath;
    // The packet travels inside a third-party frame, its own path replaced by TCPIP and this
    // IGate's call. An IGate that hears it and judges by gateUp finds TCPIP in the inner path and
    // keeps it off APRS-IS.
    verdict.Data = "}" + std::string(packet.From) + '>' + std::string(packet.To) + ",TCPIP," + settings.igateCall +
                   "*:" + std::string(packet.Data);
    // A positive verdict counts as a transmission at once, for the rate limit and for the
    // duplicate check.
    sends.push_back(now);
    sentOnRf(packet.From, packet.Data, now);
    if (courtesy)
        courtesyDue.erase(std::string(packet.From));
    else if (!addresseeOf(packet.Data).empty())
        courtesyDue[std::string(packet.From)] = true;
    if (courtesyDue.size() > MaxStations)
        courtesyDue.erase(courtesyDue.begin());
    return verdict;
}

} // namespace kestrin::igate
