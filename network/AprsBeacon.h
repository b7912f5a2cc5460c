// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "errors/Tracer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin {

class FrameSender;

constexpr const char* AprsBeaconDestination = "APZKES"; // APZ: software without an allotted destination

// The information field of a plain uncompressed APRS position report without
// timestamp ("!DDMM.mmN/DDDMM.mmE#comment"), from the station's dotted
// position and BeaconSymbol; none when either is not in its form.
std::optional<std::string> aprsPositionReport(const DigiSettings& settings);

// Whether text is an APRS symbol: a table ("/", "\" or an overlay 0-9, A-Z) and a code.
bool bAprsSymbol(const std::string& text);

// The station's APRS position beacon, so that maps show the digipeater; apart
// from the digi-to-digi "{{P" messages. Off while BeaconInterval is 0.
class AprsBeacon {
public:
    AprsBeacon(const Tracer& tracer, const DigiSettings& settings, FrameSender& sender)
        : tracer(tracer), settings(settings), sender(sender) {}

    void tmrTx_Timer(); // one minute tick: a beacon every BeaconInterval ticks
    void connected();   // a beacon as soon as the engine is set up
    void SendBeacon();

private:
    const Tracer& tracer;
    const DigiSettings& settings;
    FrameSender& sender;
    int16_t minutes = 0;
    bool beaconed = false; // since the program started
};

} // namespace kestrin
