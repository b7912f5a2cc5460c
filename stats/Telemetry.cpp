// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/Telemetry.h"

#include "base/Text.h"
#include "network/AprsBeacon.h"
#include "transport/FrameSender.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace kestrin {

namespace {

// Sends the channel's counters as APRS telemetry at a set interval. Each timer tick counts as one
// minute; when the interval is full, the difference between the running tally and the last reading
// becomes the report, and that reading moves forward. Definitions naming the channels go out ahead
// of the first report and again at regular counts of reports.
constexpr int Sequences = 1000;
constexpr size_t AddresseeWidth = 9;

std::string analog(int count)
{
    return std::to_string(std::max(count, 0));
}

} // namespace

std::string telemetryReport(int sequence, const TelemetryValues& v)
{
    char number[4];
    // The second modulo brings negatives into range: 1000 gives 000 and -1 gives 999. Three digits
    // and the terminator fill the buffer exactly.
    std::snprintf(number, sizeof number, "%03d", ((sequence % Sequences) + Sequences) % Sequences);
    const std::string airtime = QString::number(std::clamp(v.airtimePercent, 0.0, 100.0), 'f', 1).toStdString();
    // The fifth analog value stays empty, and the digi's state is the first of eight bits, as in
    // "T#007,12,5,7,3.4,,10000000".
    return std::string("T#") + number + "," + analog(v.heard) + "," + analog(v.repeated) + "," +
           analog(v.notRepeated) + "," + airtime + ",," + (v.digiOn ? "1" : "0") + "0000000";
}

std::vector<std::string> telemetryDefinitions(const std::string& station)
{
    std::string addressee = station.substr(0, AddresseeWidth);
    // A message addressee is fixed at nine characters, so "N0CALL" gets three blanks.
    addressee.resize(AddresseeWidth, ' ');
    const std::string head = ":" + addressee + ":";
    // Each channel's 0,1,0 means the value is taken as sent.
    return {head + "PARM.Heard,Repeated,Not rep,Airtime,,Digi on", head + "UNIT.frames,frames,frames,percent,,on",
            head + "EQNS.0,1,0,0,1,0,0,1,0,0,1,0,0,1,0"};
}

void TelemetryBeacon::tmrTx_Timer()
{
    if (settings.TelemetryInterval <= 0) {
        // Switched on later, the first report covers its own interval only.
        minutes = 0;
        reported = statistics.running();
        return;
    }
    const int interval = std::max<int>(settings.TelemetryInterval, MinInterval);
    if (++minutes < interval)
        return;
    minutes = 0;
    send(interval);
}

void TelemetryBeacon::send(int minutesCovered)
{
    const Tally now = statistics.running();
    TelemetryValues v;
    v.heard = now.heard - reported.heard;
    v.repeated = now.repeated - reported.repeated;
    v.notRepeated = now.notRepeated - reported.notRepeated;
    v.airtimePercent = airtimePercent(now.heardMs - reported.heardMs + now.sentMs - reported.sentMs,
                                      int64_t{minutesCovered} * 60);
    v.digiOn = settings.Enabled;
    // Moved before sending, so whatever the sends add to the counters falls into the next report.
    reported = now;
    tracer.run("SendTelemetry", [&] {
        // The setting counts ports from zero, while the alias lookup and the sender take them from
        // one.
        const int port = settings.DigiTxPort + 1;
        const std::string station = trimBlanks(subAliasOf(settings, port));
        const std::string path = trimBlanks(settings.BeaconPath);
        if (reports % DefinitionsEvery == 0)
            for (const std::string& definition : telemetryDefinitions(station))
                sender.SendUIFrame(station, AprsBeaconDestination, path, definition, port, "U");
        sender.SendUIFrame(station, AprsBeaconDestination, path, telemetryReport(reports, v), port, "U");
    });
    ++reports;
}

} // namespace kestrin
