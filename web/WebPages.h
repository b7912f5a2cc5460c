// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "base/DigiFromTable.h"
#include "shell/IGateStation.h"
#include "stats/ChannelStatistics.h"
#include "web/FrameRing.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace kestrin {

// The state of the engine link, as the page and /metrics tell it.
struct LinkState {
    std::string name;  // "127.0.0.1:8000", "the KISS TNC on /dev/ttyUSB0"
    std::string text;  // the status bar's link panel
    bool up = false;
    int outages = 0;   // times it was lost since the start
};

// What the pages read, all of it kept by the station already.
struct StationState {
    const DigiSettings& settings;
    const DigiFromTable& digiFrom;
    const ChannelStatistics& statistics;
    const FrameRing& frames;
    const LinkState& link;
    int64_t startUtc = 0;
    int64_t nowUtc = 0;
    uint64_t heldRepeats = 0; // repeats ViscousDelay held, sent since the start
    const IGateStation* igate = nullptr; // while [IGate] names a server
};

// The Prometheus text format, version 0.0.4.
QByteArray metricsText(const StationState& state, int64_t residentBytes);
// The process's resident memory; 0 where the system does not tell it.
int64_t residentMemoryBytes();

QByteArray statusJson(const StationState& state);
// The rows after seq `since`, oldest first, and the last seq.
QByteArray framesJson(const FrameRing& frames, uint64_t since);
// One row, as the live feed sends it.
QByteArray frameJson(const FrameRow& row);
// The day's ten-minute buckets over the span --stats covers: heard, repeated, not repeated, airtime %, reasons.
QByteArray chartJson(const ChannelStatistics& statistics, int64_t nowUtc);

} // namespace kestrin
