// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/HeardList.h"

#include <algorithm>
#include <cstdlib>

namespace kestrin {

namespace {

// The slot the frame is refreshed in or written to; frames.size() for the first free one.
size_t slotFor(const std::vector<HeardFrame>& frames, const std::string& via, const std::string& data)
{
    size_t found = 0;
    bool stopped = false;
    // The search ends at an empty Via, or where Via and Data both match; a slot with the same Via
    // but other data is remembered while the search goes on.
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
    // An index equal to the size asks record() to append a slot.
    if (frames.size() < HeardSlots)
        return frames.size();
    // min_element keeps the lowest index among equally old slots.
    const auto oldest = std::min_element(frames.begin(), frames.end(),
                                         [](const HeardFrame& a, const HeardFrame& b) { return a.Heard < b.Heard; });
    return static_cast<size_t>(oldest - frames.begin());
}

} // namespace

void HeardList::TextIndex::clear()
{
    cells.clear();
    used = 0;
}

void HeardList::TextIndex::place(Cell cell)
{
    // Linear probing: a taken cell passes the entry on to the next, wrapping at the end, so a free
    // cell must exist or the loop would not end.
    size_t i = cell.hash & mask();
    while (cells[i].at != Free)
        i = (i + 1) & mask();
    cells[i] = cell;
}

void HeardList::TextIndex::insert(uint32_t at)
{
    // Grows before more than four fifths of the cells are used: with 16 cells the 13th entry (65 >
    // 64) doubles them to 32. A cleared table has no cells and starts again at 16.
    if (5 * (used + 1) > 4 * cells.size()) {
        std::vector<Cell> old(std::max<size_t>(16, 2 * cells.size()));
        old.swap(cells);
        for (const Cell& kept : old) {
            if (kept.at != Free)
                place(kept);
        }
    }
    place({at, hashOf(textOf(at))});
    ++used;
}

void HeardList::TextIndex::erase(uint32_t at)
{
    // The cell is found through the entry's present text, so erase() must come before that text
    // changes, and the entry must be in the index.
    size_t gap = hashOf(textOf(at)) & mask();
    while (cells[gap].at != at)
        gap = (gap + 1) & mask();
    // Later cells of the run move back into the gap unless that would put them before their home.
    for (size_t next = (gap + 1) & mask(); cells[next].at != Free; next = (next + 1) & mask()) {
        const size_t home = cells[next].hash & mask();
        // With the gap at 3 and next at 5, a cell whose home is 4 stays, and one whose home is 3
        // moves. The second form serves a run that wraps past the end: gap 15, next 1, home 0
        // stays.
        const bool staysBehindGap = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (!staysBehindGap) {
            cells[gap] = cells[next];
            gap = next;
        }
    }
    cells[gap] = Cell{};
    --used;
}

const HeardEntry* HeardList::heardWithin(const Packet& packet, qint64 now, int dupe) const
{
    probe.assign(packet.From).append(packet.To).append(packet.Data);
    const HeardEntry* found = nullptr;
    byKey.any(probe, [&](uint32_t at) {
        // A difference of exactly dupe seconds still counts, and so does a time ahead of now after
        // the clock was set back. False passes on to another station with the same key.
        if (std::llabs(stationList[at].LastHeard - now) > dupe)
            return false;
        found = &stationList[at];
        return true;
    });
    // Points into stationList, so it holds only until a later record() adds or drops entries.
    return found;
}

void HeardList::setKey(uint32_t at, const std::string& key)
{
    HeardEntry& entry = stationList[at];
    if (entry.Key == key)
        return;
    // The old key must still be in place here, since erase() hashes it to find the cell.
    byKey.erase(at);
    entry.Key = key;
    byKey.insert(at);
}

void HeardList::dropStale(qint64 now, int dupe)
{
    // Down to three quarters, so that the next drop is a quarter of the cap away.
    const size_t keep = HeardStations - HeardStations / 4;
    std::vector<qint64> heard;
    heard.reserve(stationList.size());
    for (const HeardEntry& entry : stationList)
        heard.push_back(entry.LastHeard);
    // The list must be longer than keep, or surplus - 1 would wrap around. With a cap of 1000, a
    // full list has a surplus of 250, and index 249 then holds the 250th oldest time.
    const size_t surplus = stationList.size() - keep;
    std::nth_element(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(surplus - 1), heard.end());
    const qint64 newestDropped = heard[surplus - 1];
    size_t dropping = surplus;
    const auto dropped = [&](const HeardEntry& entry) {
        // Entries still inside the duplicate window stay, even if fewer than the surplus can then
        // go.
        const bool stale = std::llabs(entry.LastHeard - now) > dupe;
        // Ties at the boundary: the first heard go first.
        const bool goes = dropping > 0 && stale && entry.LastHeard <= newestDropped;
        dropping -= goes;
        return goes;
    };
    stationList.erase(std::remove_if(stationList.begin(), stationList.end(), dropped), stationList.end());
    reindex();
}

void HeardList::dropUnheard(qint64 now, int dupe)
{
    // The longer of the two times counts, so a sweep takes no entry the duplicate check can still
    // match.
    const qint64 kept = std::max<qint64>(HeardKeptSeconds, dupe);
    if (std::erase_if(stationList, [&](const HeardEntry& entry) { return std::llabs(entry.LastHeard - now) > kept; }))
        reindex();
}

void HeardList::reindex()
{
    // Both indexes store positions in stationList, which an erase shifts, so they are built anew.
    byStation.clear();
    byKey.clear();
    for (uint32_t at = 0; at < stationList.size(); ++at) {
        byStation.insert(at);
        byKey.insert(at);
    }
    // With a cap of 1000, 750 entries left give 1000, but 950 give 1200: when few could go, the
    // next drop still waits for new stations to add up.
    dropAt = std::max(HeardStations, stationList.size() + HeardStations / 4);
    ++renumbered;
}

void HeardList::record(const std::string& station, const std::string& key, const std::string& via,
                       const std::string& data, qint64 now, int dupe)
{
    if (HeardListEmpty) {
        HeardListEmpty = false;
        byStation.clear();
        byKey.clear();
        stationList.clear();
        dropAt = HeardStations;
        sweptAt = now;
        ++renumbered;
    }
    // Also when the clock was set back, so that a step back does not stop the sweeps.
    if (std::llabs(now - sweptAt) >= HeardSweepSeconds) {
        sweptAt = now;
        // Comes before the station is looked up, because a sweep can change its position.
        dropUnheard(now, dupe);
    }
    uint32_t at = 0;
    const bool known = byStation.any(station, [&at](uint32_t found) {
        at = found;
        return true;
    });
    if (known) {
        setKey(at, key);
    } else {
        // Dropping first matters: the new entry's position is the list's size afterwards.
        if (stationList.size() >= dropAt)
            dropStale(now, dupe);
        at = static_cast<uint32_t>(stationList.size());
        HeardEntry& added = stationList.emplace_back();
        added.Station = station;
        added.Key = key;
        // Station and Key are filled in by now, as the indexes hash the entry's own text.
        byStation.insert(at);
        byKey.insert(at);
    }
    HeardEntry& entry = stationList[at];
    entry.LastHeard = now;
    ++recorded;
    lastAt = at;

    std::vector<HeardFrame>& frames = entry.Frames;
    const size_t slot = slotFor(frames, via, data);
    if (slot == frames.size()) {
        frames.reserve(frames.size() + 1); // slots come one at a time: no spare capacity
        frames.emplace_back();
    }
    HeardFrame& written = frames[slot];
    written.Via = via;
    written.Data = data;
    written.Heard = now;
}

} // namespace kestrin
