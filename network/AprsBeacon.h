// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "errors/Tracer.h"

#include <QDateTime>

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

// One "Beacon n=" line of [Digi]: a position, object or status report with its
// own interval, path and port, as Dire Wolf's PBEACON and OBEACON are used. The
// value is blank-separated key=value words; comment= and status= take the rest
// of the line, so come last:
//   every=30 port=0 path=WIDE2-1 object=QQ1AB-R lat=51.30.00N lon=000.10.00W symbol=/r comment=145.500MHz
struct BeaconLine {
    int every = 0;        // minutes
    int port = 0;         // the engine's port index, as DigiTxPort counts
    std::string path;     // none: direct
    std::string object;   // set: an object report of this name
    std::string status;   // set: a status report
    std::string latitude; // dotted (51.30.00N); empty: the station's own
    std::string longitude;
    std::string symbol;   // empty: BeaconSymbol
    std::string comment;
};

constexpr int BeaconMaxMinutes = 1440;

// The line, or none with the reason in why.
std::optional<BeaconLine> parseBeaconLine(const std::string& value, std::string& why);

// The information field the line sends at utc: "!" position, ";" object (with
// its time, DDHHMMz) or ">" status; none, with the reason in why, when the
// position or the symbol (its own or the station's) is not in its form.
std::optional<std::string> beaconInfo(const BeaconLine& line, const DigiSettings& settings, const QDateTime& utc,
                                      std::string& why);

// Why "Beacon n" of the settings cannot be sent; empty when it can, or when the line is not there.
std::string beaconProblem(int n, const DigiSettings& settings);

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
