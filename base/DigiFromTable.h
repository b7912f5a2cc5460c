// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h" // TableSize

#include <array>
#include <cstdint>
#include <string>

namespace kestrin {

// One other digipeater heard as the last repeater of a frame.
struct DigiFromEntry {
    std::string DigiFrom;      // callsign as in the via path, without "*"; empty = unused
    bool bDigiFrom = false;    // repeat frames this digipeater has repeated
    int32_t DigiHrdTime = 0;   // a count of frames credited, not a time
    std::string DigiFromLat;   // compact form DDMM.mmN
    std::string DigiFromLon;   // compact form DDDMM.mmE
    std::string DigiFromLast;  // "yyyy-MM-dd HH:mm:ss" when set by this program
    std::string DigiingFrom;   // body of its last DIGIS report; memory only
};

using DigiFromTable = std::array<DigiFromEntry, TableSize>;

// The first entry holding exactly this callsign; nullptr for none or an empty callsign.
DigiFromEntry* findDigiFrom(DigiFromTable& table, const std::string& callsign);

// Empties every entry; DigiFromLast stays until the entry is taken again.
void clearDigiFromTable(DigiFromTable& table);
// Sets every entry's count back to 0.
void resetDigiFromCounters(DigiFromTable& table);

} // namespace kestrin
