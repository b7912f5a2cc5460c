// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "errors/Tracer.h"
#include "stats/ChannelStatistics.h"

#include <string>
#include <vector>

namespace kestrin {

class Clock;
class FrameSender;

// One telemetry report's values.
struct TelemetryValues {
    int heard = 0;
    int repeated = 0;
    int notRepeated = 0;
    double airtimePercent = 0; // heard and sent
    bool digiOn = false;
};

// The information field "T#sss,heard,repeated,not repeated,airtime,,bits": sequence 0..999, airtime
// to a tenth, the fifth analog channel unused, the first bit the digipeater's switch.
std::string telemetryReport(int sequence, const TelemetryValues& values);

// The PARM, UNIT and EQNS messages to the station itself, which tell a map what the values are.
std::vector<std::string> telemetryDefinitions(const std::string& station);

// Standard APRS telemetry of the channel from SubAlias on the beacon path, so
// that maps graph the digipeater. Off while TelemetryInterval is 0.
class TelemetryBeacon {
public:
    static constexpr int MinInterval = 10;    // minutes
    static constexpr int DefinitionsEvery = 6; // reports

    TelemetryBeacon(const Tracer& tracer, const DigiSettings& settings, FrameSender& sender,
                    const ChannelStatistics& statistics)
        : tracer(tracer), settings(settings), sender(sender), statistics(statistics) {}

    void tmrTx_Timer(); // one minute tick

private:
    void send(int minutesCovered);

    const Tracer& tracer;
    const DigiSettings& settings;
    FrameSender& sender;
    const ChannelStatistics& statistics;
    int minutes = 0;
    int reports = 0;
    Tally reported; // the running counters at the last report
};

} // namespace kestrin
