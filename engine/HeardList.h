// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Packet.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

constexpr size_t HeardSlots = 11;
// At most this many stations stay, unless more were heard within the duplicate window.
constexpr size_t HeardStations = 4096;
// A station not heard for this long leaves the list, unless the duplicate window is longer:
// the Dupe List shows what is recent, and a list that only ever fills would hold the cap for good.
constexpr qint64 HeardKeptSeconds = 3600;
// How often record() looks for such stations.
constexpr qint64 HeardSweepSeconds = 60;

struct HeardFrame {
    std::string Via;
    std::string Data;
    qint64 Heard = 0; // UTC seconds
};

struct HeardEntry {
    std::string Station;
    std::string Key; // From + To + Data
    qint64 LastHeard = 0; // UTC seconds
    // The slots in use, in slot order. Slots are never freed, so the used
    // ones are always the first; at most HeardSlots.
    std::vector<HeardFrame> Frames;
};

// The stations in the order first heard, indexed by station and by key so a
// frame costs the same however long the list grows. Only record() and
// markEmpty() change it; the indexes follow every change made there.
// Past HeardStations, the stations heard least recently are dropped, but
// never one heard within the duplicate window: no duplicate check can tell.
// Once every HeardSweepSeconds, the stations not heard for HeardKeptSeconds go.
class HeardList {
public:
    HeardList() = default;
    HeardList(const HeardList&) = delete;
    HeardList& operator=(const HeardList&) = delete;

    // True until a frame is recorded, and again after markEmpty(): the entries
    // still held then are dropped by the next record().
    bool isEmpty() const { return HeardListEmpty; }
    void markEmpty() { HeardListEmpty = true; }
    const std::deque<HeardEntry>& entries() const { return stationList; } // list order
    // Counts the times stations left the list or it started anew: while it stays the same,
    // each station keeps its place and new ones come at the end.
    uint64_t renumberings() const { return renumbered; }
    // Counts the frames recorded, and where the last one went: a view that saw the
    // list one frame ago needs to look at that station and the new ones only.
    uint64_t records() const { return recorded; }
    size_t lastRecorded() const { return lastAt; }

    // The first entry that holds the packet's From + To + Data and was last
    // heard within dupe seconds of now, or null.
    const HeardEntry* heardWithin(const Packet& packet, qint64 now, int dupe) const;
    // Finds or appends the station's entry, sets its key and time, and writes
    // the frame into its slot. Before that, it may drop the stations not heard
    // for HeardKeptSeconds, and a new station may drop stations heard longer
    // than dupe seconds ago.
    void record(const std::string& station, const std::string& key, const std::string& via,
                const std::string& data, qint64 now, int dupe);

private:
    bool HeardListEmpty = true;
    std::deque<HeardEntry> stationList;

    // List positions found by one of their entry's texts. Open addressing over
    // a flat array: a node-based set would cost more per station than the
    // station's own texts. Each cell keeps its text's hash, so a search reads
    // an entry only when the hashes agree.
    class TextIndex {
    public:
        TextIndex(const std::deque<HeardEntry>& list, std::string HeardEntry::*field) : list(list), field(field) {}
        void clear();
        void insert(uint32_t at);
        void erase(uint32_t at); // under the text its entry holds now
        // Calls found(position) for every entry holding text until it answers true.
        template <typename Found>
        bool any(std::string_view text, Found found) const
        {
            if (cells.empty())
                return false;
            const uint32_t hash = hashOf(text);
            for (size_t i = hash & mask();; i = (i + 1) & mask()) {
                const Cell& cell = cells[i];
                if (cell.at == Free)
                    return false;
                if (cell.hash == hash && textOf(cell.at) == text && found(cell.at))
                    return true;
            }
        }

    private:
        static constexpr uint32_t Free = UINT32_MAX;
        struct Cell {
            uint32_t at = Free;
            uint32_t hash = 0;
        };
        static uint32_t hashOf(std::string_view text)
        {
            return static_cast<uint32_t>(std::hash<std::string_view>{}(text));
        }
        std::string_view textOf(uint32_t at) const { return list[at].*field; }
        size_t mask() const { return cells.size() - 1; }
        void place(Cell cell);

        const std::deque<HeardEntry>& list;
        std::string HeardEntry::*field;
        std::vector<Cell> cells; // a power of two long, at most four fifths used
        size_t used = 0;
    };

    void setKey(uint32_t at, const std::string& key);
    void dropStale(qint64 now, int dupe);
    void dropUnheard(qint64 now, int dupe);
    void reindex(); // after entries were dropped

    // The size at which the next new station drops stale ones. Above HeardStations
    // while a flood keeps more than that within the window, so each drop pays for itself.
    size_t dropAt = HeardStations;
    qint64 sweptAt = 0;
    uint64_t renumbered = 0;
    uint64_t recorded = 0;
    size_t lastAt = 0;

    mutable std::string probe; // the key a check looks up, its room kept from frame to frame

    TextIndex byStation{stationList, &HeardEntry::Station};
    TextIndex byKey{stationList, &HeardEntry::Key};
};

} // namespace kestrin
