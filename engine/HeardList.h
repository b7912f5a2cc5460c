#pragma once

#include "engine/Packet.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrin {

struct Context;

constexpr size_t HeardSlots = 11;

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
// frame costs the same however long the list grows. Change it only through
// record(); the indexes follow every change made there.
class HeardList {
public:
    HeardList();
    HeardList(const HeardList&) = delete;
    HeardList& operator=(const HeardList&) = delete;

    bool HeardListEmpty = true;
    std::deque<HeardEntry> entries; // list order

    // True when an entry holds key and was last heard within dupe seconds of now.
    bool heardWithin(std::string_view key, qint64 now, int dupe) const;
    // The station's entry, found or appended, with its key and time set; the
    // slot the frame went to.
    size_t record(const std::string& station, const std::string& key, const std::string& via,
                  const std::string& data, qint64 now);

private:
    // Both indexes hold positions in entries and hash the text they stand for.
    template <std::string HeardEntry::*Field>
    struct TextHash {
        using is_transparent = void;
        const std::deque<HeardEntry>* list;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
        size_t operator()(uint32_t at) const { return (*this)((*list)[at].*Field); }
    };
    template <std::string HeardEntry::*Field>
    struct TextEqual {
        using is_transparent = void;
        const std::deque<HeardEntry>* list;
        std::string_view text(uint32_t at) const { return (*list)[at].*Field; }
        std::string_view text(std::string_view t) const { return t; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const { return text(a) == text(b); }
    };
    template <std::string HeardEntry::*Field>
    using Index = std::unordered_multiset<uint32_t, TextHash<Field>, TextEqual<Field>>;

    void setKey(uint32_t at, const std::string& key);

    Index<&HeardEntry::Station> byStation;
    Index<&HeardEntry::Key> byKey;
};

// True when From+To+Data was recorded within Dupe seconds; sets Message.
bool bCheckDup(Context& ctx, Packet& packet);
void UpdateHeardList(Context& ctx, const Packet& packet, const std::string& from, const std::string& key);

} // namespace kestrin
