// Frames per second through the whole receive path: AGW intake, raw-frame
// decoding, the repeat decision against a heard list of N stations, and the
// encoding of the repeat. Run: build/bin/kestrin_bench
#include "agw/AGW_Code.h"
#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::test;

namespace {

class CaptureLink final : public AgwLink {
public:
    std::string bytes;
    void send(const std::string& data) override { bytes += data; }
};

struct Station {
    QTemporaryDir dataDir;
    FakeClock clock;
    Context ctx{clock, dataDir.path()};
    CaptureLink link;
    ForwardingListener forward;
    AGW_Code codec{ctx.errorLog, link, forward};
    RecordingView view; // held to Buffer rows by the handler
    ViewOptions options;
    DigiMessages messages{ctx, codec, codec};
    FrameHandler handler{ctx, codec, messages, view, options};

    Station()
    {
        forward.handler = &handler;
        DigiSettings& s = ctx.settings;
        s.Enabled = s.EnableWide = s.EnableTrace = true;
        s.Callsign = "QQ0DIG";
        s.SubAlias = "QQ0DIG-1";
        s.Alias = "RELAY,WIDE";
        s.Dupe = 9;
        s.Buffer = 500;
        ctx.portEnabled.fill(true);
        ctx.rules[0] = "+*";
    }
};

// AGW "K" frames as an engine sends them: the codec's own encoder writes the same layout.
std::string heardTraffic(int stations, int frames)
{
    FakeClock clock;
    QTemporaryDir dir;
    Context ctx(clock, dir.path());
    CaptureLink link;
    ForwardingListener none;
    AGW_Code encoder(ctx.errorLog, link, none);
    for (int i = 0; i < frames; ++i) {
        const int n = i % stations;
        const std::string from = "QQ" + std::to_string(n) + "AB-" + std::to_string(n % 15 + 1);
        const std::string via = i % 3 == 0 ? "WIDE1-1,WIDE2-2" : i % 3 == 1 ? "QQ9XY*,WIDE2-1" : "TRACE3-3";
        encoder.SendUIFrame(from, "APRS", via, "=5130.00N/00010.00W-Kestrin bench frame " + std::to_string(i), 1, "U");
    }
    return link.bytes;
}

void BM_ReceivePath(benchmark::State& state)
{
    const int stations = static_cast<int>(state.range(0));
    constexpr int frames = 2000;
    const std::string stream = heardTraffic(stations, frames);
    Station station;
    for (auto _ : state) {
        station.codec.ReceiveData(stream);
        station.link.bytes.clear();
        station.clock.advance(60); // nothing is a duplicate of the last pass
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["stations"] = static_cast<double>(station.ctx.heard.entries.size());
}

BENCHMARK(BM_ReceivePath)->Arg(10)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
