#include "engine/HeardList.h"

#include "digipeater/Context.h"
#include "base/Text.h"

#include <algorithm>
#include <cstdlib>

namespace kestrin {

namespace {

// The slot the frame is refreshed in or written to; frames.size() for the first free one.
size_t slotFor(const std::vector<HeardFrame>& frames, const std::string& via, const std::string& data)
{
    size_t found = 0;
    bool stopped = false;
    for (size_t i = 0; i < frames.size() && !stopped; ++i) {
        if (frames[i].Via.empty() || frames[i].Via == via) {
            found = i;
            stopped = frames[i].Via.empty() || frames[i].Data == data;
        }
    }
    if (!stopped && frames.size() < HeardSlots)
        found = frames.size(); // a free slot's Via is empty, so it ends the search
    if (found < frames.size() && frames[found].Data == data)
        return found;
    if (frames.size() < HeardSlots)
        return frames.size();
    // min_element keeps the lowest index among equally old slots.
    const auto oldest = std::min_element(frames.begin(), frames.end(),
                                         [](const HeardFrame& a, const HeardFrame& b) { return a.Heard < b.Heard; });
    return static_cast<size_t>(oldest - frames.begin());
}

} // namespace

HeardList::HeardList()
    : byStation(0, {&entries}, {&entries}), byKey(0, {&entries}, {&entries})
{
}

bool HeardList::heardWithin(std::string_view key, qint64 now, int dupe) const
{
    const auto [first, last] = byKey.equal_range(key);
    return std::any_of(first, last, [&](uint32_t at) { return std::llabs(entries[at].LastHeard - now) <= dupe; });
}

void HeardList::setKey(uint32_t at, const std::string& key)
{
    HeardEntry& entry = entries[at];
    if (entry.Key == key)
        return;
    // The node moves to the new key's bucket without being allocated again.
    auto [it, last] = byKey.equal_range(std::string_view(entry.Key));
    while (*it != at)
        ++it;
    auto node = byKey.extract(it);
    entry.Key = key;
    byKey.insert(std::move(node));
}

size_t HeardList::record(const std::string& station, const std::string& key, const std::string& via,
                         const std::string& data, qint64 now)
{
    if (HeardListEmpty) {
        HeardListEmpty = false;
        byStation.clear();
        byKey.clear();
        entries.clear();
    }
    const auto known = byStation.find(std::string_view(station));
    uint32_t at = 0;
    if (known != byStation.end()) {
        at = *known;
        setKey(at, key);
    } else {
        at = static_cast<uint32_t>(entries.size());
        HeardEntry& added = entries.emplace_back();
        added.Station = station;
        added.Key = key;
        byStation.insert(at);
        byKey.insert(at);
    }
    HeardEntry& entry = entries[at];
    entry.LastHeard = now;

    std::vector<HeardFrame>& frames = entry.Frames;
    const size_t slot = slotFor(frames, via, data);
    if (slot == frames.size()) {
        frames.reserve(frames.size() + 1); // slots come one at a time: no spare capacity
        frames.push_back({via, data, now});
    } else {
        frames[slot] = {via, data, now};
    }
    return slot;
}

bool bCheckDup(Context& ctx, Packet& packet)
{
    bool duplicate = false;
    traced(ctx.errors, ctx.errorLog, "frmMain", "bCheckDup", [&] {
        packet.Message.clear();
        if (ctx.heard.HeardListEmpty)
            return;
        const std::string key = packet.From + packet.To + packet.Data;
        if (ctx.heard.heardWithin(key, ctx.clock.utcSeconds(), ctx.settings.Dupe)) {
            packet.Message = "Dup Failed";
            duplicate = true;
        }
    });
    return duplicate;
}

void UpdateHeardList(Context& ctx, const Packet& packet, const std::string& from, const std::string& key)
{
    traced(ctx.errors, ctx.errorLog, "frmMain", "UpdateHeardList", [&] {
        ctx.heard.record(trimBlanks(from), key, packet.Via, packet.Data, ctx.clock.utcSeconds());
    });
}

} // namespace kestrin
