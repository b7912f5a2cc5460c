// SPDX-License-Identifier: GPL-3.0-or-later
// Position texts from the air and from other digipeaters: the dotted and compact
// conversions, the "=" reports of UpdatePos and the "{{P" messages; every stored
// position then goes through the distance and bearing.
//
// Input: NUL-separated texts; the first is also the data of an "=" report and
// of a "{{P" message from a digipeater in the table.

#include "FuzzSupport.h"
#include "network/Coordinates.h"
#include "network/DigiMessages.h"
#include "network/Positions.h"
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <cmath>
#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

namespace {

void checkDistance(const DigiSettings& settings, const std::string& lat, const std::string& lon)
{
    const DistanceAndBearing d = CalcDistToStation(settings, lat, lon);
    if (std::isfinite(d.bearing) && (d.bearing < 0 || d.bearing >= 360))
        fail("fuzz_positions", "bearing outside 0 to 360");
    if (std::isfinite(d.distance) && d.distance < 0)
        fail("fuzz_positions", "negative distance");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    const std::vector<std::string> texts = pieces(bytes, size, 8);

    for (const std::string& text : texts) {
        sConvertPos(text);
        float x = 0, y = 0;
        CalcIntPos(text, x, y);
        for (size_t digits : {LatDegreeDigits, LonDegreeDigits}) {
            compactToDotted(text, digits);
            dottedToCompact(text, digits);
        }
    }

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    configure(ctx);
    if (texts.size() > 2) {
        ctx.settings.Latitude = texts[1];
        ctx.settings.Longitude = texts[2];
    }
    ctx.digiFrom[0].DigiFrom = "AB1CD";
    ctx.digiFrom[1].DigiFrom = "EF2GH";

    UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, "AB1CD", "=" + texts[0]);
    UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, "AB1CD", texts[0]);
    RecordingSender sender;
    RecordingMonitor monitor;
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor);
    Packet packet;
    messages.ActionCommands(packet, "EF2GH", "CQ", "{{P" + texts[0]);

    for (int n = 0; n < 2; ++n)
        checkDistance(ctx.settings, ctx.digiFrom[n].DigiFromLat, ctx.digiFrom[n].DigiFromLon);
    return 0;
}
