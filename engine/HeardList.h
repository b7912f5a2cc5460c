#pragma once

#include "engine/Packet.h"

#include <QDateTime>

#include <array>
#include <string>
#include <vector>

namespace kestrin {

struct Context;

struct HeardFrame {
    std::string Via;
    std::string Data;
    QDateTime Heard; // invalid while the slot is free
};

struct HeardEntry {
    std::string Station;
    std::string Key; // From + To + Data
    QDateTime LastHeard;
    std::array<HeardFrame, 11> Frames;
};

struct HeardList {
    bool HeardListEmpty = true;
    std::vector<HeardEntry> entries;
};

// True when From+To+Data was recorded within Dupe seconds; sets Message.
bool bCheckDup(Context& ctx, Packet& packet);
void UpdateHeardList(Context& ctx, const Packet& packet, const std::string& from, const std::string& key);

} // namespace kestrin
