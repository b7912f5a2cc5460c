// SPDX-License-Identifier: GPL-3.0-or-later
// The station's speed and memory, one figure a line as "name: value unit":
//   frames_per_s@N         engine bytes through the intake, the frame handler and the
//                          repeat's encoding, with N stations already heard (log off,
//                          lines dropped, one thread);
//   scaling_100000_vs_100  the cost of a frame at 100,000 stations over that at 100;
//   frames_per_s_with_statistics@1000, statistics_us_per_frame
//                          the same with the channel statistics subscribed to the
//                          reports, as the station runs, and the difference per frame;
//   frames_per_s_two_routes@1000, second_route_us_per_frame
//                          the same with Route 0=1>1 and Route 1=1>2: each frame decided
//                          and repeated twice, and what the second route adds to a frame;
//   loopback_latency_us    a frame sent over loopback TCP to a real `kestrin --headless`
//                          until its repeat is back, 1,000 frames a second for 5 s;
//   echo_latency_us        the same harness against a peer that only echoes, interleaved
//                          frame by frame with the station: the transport's own cost;
//   heard_bytes_per_station heap bytes the heard list asks for per station at 100,000
//                          (malloc's own count beside it), and heard_overhead_ratio,
//                          those bytes over the text stored.
//   resident_growth@N      how much the resident set grows while N distinct sources, each
//                          through a digipeater of its own, ten frames a second on a fake
//                          clock, go through the frame handler with the statistics, the
//                          rate limit and NewDigisAllowed on: the per-station tables'
//                          caps hold it, however large N is.
//   two_days_*             two days on a fake clock, 200 new stations every ten minutes:
//                          the heard list and rate-limit entries and the heap two hours in
//                          and at the end, and the heap at the end over the stations heard.
// Run: build/bin/kestrin_bench [--smoke] [--latency-only] [--kestrin PATH]
#include "agw/AGW_Code.h"
#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "engine/HeardList.h"
#include "network/DigiMessages.h"
#include "support/FakeEngine.h"
#include "support/Fakes.h"
#include "support/ForwardingListener.h"
#include "stats/ChannelStatistics.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The benchmark's own environment, handed on to the station that startStation spawns.
extern char** environ;

// Heap bytes asked for through new and not yet given back; counted only while
// the heard list's memory is measured, so that the count costs the other
// figures nothing. The containers give the size back when they free.
namespace {
// Read by every allocation in the program, and switched on only inside heardMemory.
std::atomic<bool> countingHeap{false};
std::atomic<long long> liveHeap{0};
}

void* operator new(std::size_t size)
{
    // malloc may return null for size 0, which would be taken for a failure below; new must give a
    // real block even then.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    // Counts the size asked for, not malloc's rounded block. Relaxed order is enough, because no
    // other data depends on the counter.
    if (countingHeap.load(std::memory_order_relaxed))
        liveHeap.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    return block;
}

void operator delete(void* block, std::size_t size) noexcept
{
    if (block && countingHeap.load(std::memory_order_relaxed))
        liveHeap.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed);
    std::free(block);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

using namespace kestrin;
using namespace kestrin::test;
using Steady = std::chrono::steady_clock;

namespace {

// Values under 10 get two decimals and larger ones none, so a ratio prints as 1.25 and a rate as
// 250000. The flush puts each figure out as soon as it is known, between the messages on standard
// error.
void figure(const std::string& name, double value, const char* unit, const std::string& note = {})
{
    std::printf("%s: %.*f %s%s\n", name.c_str(), value < 10 ? 2 : 0, value, unit,
                note.empty() ? "" : ("  (" + note + ")").c_str());
    std::fflush(stdout);
}

// Gathers what a codec sends. Nothing here empties it, so its users clear bytes after each use.
class CaptureLink final : public ByteLink {
public:
    std::string bytes;
    void send(const std::string& data) override { bytes += data; }
};


// Realistic traffic: each station beacons a position with a comment and is heard
// over one to four paths; a third of the frames are copies heard again through
// another digipeater, which the duplicate check stops.

// Six-character calls, as AX.25 holds them: a letter pair, a digit, three letters.
std::string stationCall(int n)
{
    // n runs through the letter, then the digit, then the three last letters, so calls repeat only
    // after 26 * 10 * 26^3 = 4,569,760 stations. For n = 261 the parts are B, 0 and BAA, and the
    // SSID is 261 % 15 + 1 = 7: "QB0BAA-7".
    std::string call = {'Q', static_cast<char>('A' + n % 26), static_cast<char>('0' + n / 26 % 10)};
    for (int rest = n / 260, i = 0; i < 3; ++i, rest /= 26)
        call += static_cast<char>('A' + rest % 26);
    return call + "-" + std::to_string(n % 15 + 1);
}

// The starred calls QQ9XY and QQ8ZZ are the two that configure enters in the digiFrom table.
// Station n is first heard over the first n % 4 + 1 of these paths.
const char* const Paths[] = {"WIDE1-1,WIDE2-2", "QQ9XY*,WIDE2-1", "", "QQ8ZZ*,WIDE2*"};

// The sequence number makes each new beacon's text unique. The only "=" is the first character,
// which loopbackLatency relies on to find the text inside a whole frame.
std::string beacon(int station, int sequence)
{
    return "=5130.00N/00010.00W-Kestrin bench " + std::to_string(station) + " #" + std::to_string(sequence);
}

struct Traffic {
    std::string bytes; // AGW "K" frames as an engine sends them
    int frames = 0;
    // link must be the one encoder writes to: the frame is collected from it and the link is
    // emptied for the next.
    void add(AGW_Code& encoder, CaptureLink& link, const std::string& from, const std::string& via,
             const std::string& data)
    {
        encoder.SendUIFrame(from, "APRS", via, data, 1, "U");
        bytes += link.bytes;
        link.bytes.clear();
        ++frames;
    }
};

// Makes the traffic with the program's own codec, on a context apart from the measured station, so
// that encoding it leaves that station's state alone. The members are declared in the order they
// need each other: codec refers to ctx, link and none.
class Encoder {
public:
    // One frame for each path a station is heard over, so 100 stations give 25 * (1 + 2 + 3 + 4) =
    // 250 frames. Their sequence numbers are 0 to 3.
    Traffic prefill(int stations)
    {
        Traffic t;
        for (int n = 0; n < stations; ++n)
            for (int path = 0; path <= n % 4; ++path)
                t.add(codec, link, stationCall(n), Paths[path], beacon(n, path));
        return t;
    }
    // Frames go in threes: i % 3 == 1 sends the station and data of the frame before it again,
    // over another path. The caller's generator carries on from run to run.
    Traffic stream(int stations, int frames, int run, std::mt19937& random)
    {
        Traffic t;
        int station = 0;
        std::string data;
        for (int i = 0; i < frames; ++i) {
            if (i % 3 != 1) {
                station = static_cast<int>(random() % static_cast<unsigned>(stations));
                // Starting at 1000 keeps clear of prefill's numbers, and run * frames keeps runs
                // of equal length apart: with 150000 frames, run 1 starts at 151000. A number used
                // again could make a new frame look like a copy.
                data = beacon(station, 1000 + run * frames + i);
            }
            // New frames come direct or through a digipeater; copies come through another one.
            const char* via = i % 3 == 1 ? "QQ9XY*,WIDE2-1" : i % 2 ? "QQ8ZZ*,WIDE2-1" : "WIDE1-1,WIDE2-2";
            t.add(codec, link, stationCall(station), via, data);
        }
        return t;
    }

private:
    FakeClock clock;
    QTemporaryDir dir;
    Context ctx{clock, dir.path()};
    CaptureLink link;
    ForwardingListener none;
    AGW_Code codec{ctx.errorLog, link, none};
};

// Settings for both the measured station and the memory test. Every port is on, and the two
// digipeaters that the traffic passes through are enabled in digiFrom.
void configure(Context& ctx)
{
    DigiSettings& s = ctx.settings;
    s.Enabled = s.EnableWide = s.EnableTrace = true;
    s.Callsign = "QQ0DIG";
    s.SubAlias = "QQ0DIG-1";
    s.Alias = "RELAY,WIDE";
    s.Dupe = 9;
    s.Buffer = 500;
    // Keeps log writing out of the figures.
    s.Log = false;
    ctx.portEnabled.fill(true);
    ctx.rules[0] = "+*";
    ctx.digiFrom[0].DigiFrom = "QQ9XY";
    ctx.digiFrom[0].bDigiFrom = true;
    ctx.digiFrom[1].DigiFrom = "QQ8ZZ";
    ctx.digiFrom[1].bDigiFrom = true;
}

// The receiving side without sockets: bytes go into codec, which reports to forward, and on to
// handler; the repeats come back through codec into link. Later members hold references to earlier
// ones, so the order of declaration matters.
struct Station {
    SystemClock clock;
    QTemporaryDir dataDir;
    Context ctx{clock, dataDir.path()};
    CaptureLink link; // the memory sink the repeats are encoded into
    ForwardingListener forward;
    AGW_Code codec{ctx.errorLog, link, forward};
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, codec, codec};
    FrameHandler handler{ctx, codec, messages};
    ChannelStatistics statistics{ctx.settings};

    explicit Station(bool counted = false)
    {
        // Set only here because the three form a ring: handler needs codec, and codec needs
        // forward.
        forward.handler = &handler;
        configure(ctx);
        // Connected only on request, so that the same traffic can be timed with and without the
        // statistics. The lambda keeps this, so the Station must stay where it was built.
        if (counted)
            QObject::connect(&handler, &FrameHandler::reported, &handler,
                             [this](const FrameReport& report) { statistics.record(report, ctx.clock.utcSeconds()); });
    }

    // As a data arrival delivers them: a few kilobytes at a time.
    void receive(const std::string& bytes)
    {
        constexpr size_t Chunk = 4096;
        for (size_t at = 0; at < bytes.size(); at += Chunk) {
            // A chunk may end in the middle of a frame; the codec gets the rest with the next one.
            // The repeats are dropped after each chunk so that the link does not grow during the
            // timing.
            codec.ReceiveData(bytes.substr(at, Chunk));
            link.bytes.clear();
        }
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The middle of an odd number of runs, index 3 of 7; for an even number it is the upper of the
    // two middle ones. values must not be empty.
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // With 100 values p = 0.5 picks index 50; the limit keeps p = 1 on the last value. values must
    // not be empty, or size() - 1 would wrap round.
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

enum class Beside { Nothing, Statistics, TwoRoutes };

double framesPerSecond(int stations, int frames, int runs, Beside beside = Beside::Nothing)
{
    Encoder encoder;
    Station station(beside == Beside::Statistics);
    if (beside == Beside::TwoRoutes)
        station.ctx.settings.Routes = {"1>1", "1>2"};
    station.receive(encoder.prefill(stations).bytes);
    std::mt19937 random(static_cast<unsigned>(stations));
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        const Traffic traffic = encoder.stream(stations, frames, run, random);
        const auto start = Steady::now();
        station.receive(traffic.bytes);
        const std::chrono::duration<double> took = Steady::now() - start;
        rates.push_back(traffic.frames / took.count());
    }
    if (station.ctx.repeater.heard().entries().size() != static_cast<size_t>(stations))
        std::fprintf(stderr, "heard list holds %zu stations, not %d\n", station.ctx.repeater.heard().entries().size(), stations);
    const double rate = median(rates);
    const char* name = beside == Beside::Statistics  ? "frames_per_s_with_statistics@"
                       : beside == Beside::TwoRoutes ? "frames_per_s_two_routes@"
                                                     : "frames_per_s@";
    figure(name + std::to_string(stations), rate, "frames/s",
           "median of " + std::to_string(runs) + " runs of " + std::to_string(frames) + " frames, min " +
               std::to_string(static_cast<long>(*std::min_element(rates.begin(), rates.end()))));
    return rate;
}

void heardMemory(int stations)
{
    FakeClock clock;
    QTemporaryDir dir;
    auto ctx = std::make_unique<Context>(clock, dir.path());
    configure(*ctx);
    malloc_trim(0);
    countingHeap = true;
    const long long counted = liveHeap.load();
    const size_t before = mallinfo2().uordblks;
    size_t text = 0;
    for (int n = 0; n < stations; ++n) {
        for (int path = 0; path <= n % 4; ++path) {
            Packet p;
            p.From = stationCall(n);
            p.To = "APRS";
            p.Via = Paths[path];
            p.Data = beacon(n, path);
            ctx->repeater.UpdateHeardList(p, p.From, p.From + p.To + p.Data);
            clock.advance(1);
        }
    }
    // The list keeps the stations of the last few seconds only: the bytes are those of the ones it holds.
    const double held = static_cast<double>(ctx->repeater.heard().entries().size());
    const double perStation = static_cast<double>(liveHeap.load() - counted) / held;
    const double mallocPerStation = static_cast<double>(mallinfo2().uordblks - before) / held;
    countingHeap = false;
    for (const HeardEntry& e : ctx->repeater.heard().entries()) {
        text += e.Station.size() + e.Key.size();
        for (const HeardFrame& f : e.Frames)
            text += f.Via.size() + f.Data.size();
    }
    const double textPerStation = static_cast<double>(text) / held;
    figure("heard_bytes_per_station", perStation, "B",
           "heap asked for per station held, " + std::to_string(static_cast<long>(held)) + " of " +
               std::to_string(stations) + " heard; malloc's own count, with its rounding and headers: " +
               std::to_string(static_cast<long>(mallocPerStation)) + " B");
    figure("heard_text_per_station", textPerStation, "B", "station, key, and each slot's via and data");
    figure("heard_overhead_ratio", perStation / textPerStation, "x");
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// A station with its statistics that hears a new source at each hear(): the memory figures' rig.
struct NewSources {
    NewSources() : ctx(crowded(clock, dir.path()))
    {
        QObject::connect(&handler, &FrameHandler::reported, &handler,
                         [this](const FrameReport& report) { statistics.record(report, clock.utcSeconds()); });
    }
    static std::unique_ptr<Context> crowded(FakeClock& clock, const QString& dir)
    {
        auto ctx = std::make_unique<Context>(clock, dir);
        configure(*ctx);
        ctx->settings.Dupe = 30;
        ctx->settings.MaxPerSourcePerMinute = 2;
        ctx->settings.NewDigisAllowed = true;
        return ctx;
    }
    void hear(int n)
    {
        via.assign("QD").append(std::to_string(n)).append("*,WIDE2-2");
        data = beacon(n, 0);
        handler.AGWDecodedPacket(stationCall(n), "APRS", via, data, static_cast<int>(data.size()), "U", 1);
        link.bytes.clear();
    }
    size_t heardStations() const { return ctx->repeater.heard().entries().size(); }
    size_t rateLimitBuckets() const { return ctx->repeater.rateLimitedSources(); }

    FakeClock clock;
    QTemporaryDir dir;
    std::unique_ptr<Context> ctx;
    CaptureLink link;
    ForwardingListener forward;
    AGW_Code codec{ctx->errorLog, link, forward};
    DigiMessages messages{ctx->tracer, ctx->settings, ctx->digiFrom, ctx->clock, codec, codec};
    FrameHandler handler{*ctx, codec, messages};
    ChannelStatistics statistics{ctx->settings};
    std::string via, data;
};

void residentGrowth(int sources)
{
    NewSources station;
    malloc_trim(0);
    const long before = residentKiB();
    for (int n = 0; n < sources; ++n) {
        station.hear(n);
        station.clock.time = station.clock.time.addMSecs(100);
    }
    malloc_trim(0);
    const double growth = static_cast<double>(residentKiB() - before) / 1024.0;
    figure("resident_growth@" + std::to_string(sources), growth, "MB",
           std::to_string(station.heardStations()) + " stations in the heard list, " +
               std::to_string(station.rateLimitBuckets()) + " rate-limit buckets, " +
               std::to_string(station.statistics.buckets().size()) + " statistics buckets");
}

// Two days of a busy channel on a fake clock, 200 new stations every ten minutes, through the
// frame handler with the statistics, as the flat-memory test runs it: the heap the station
// holds two hours in and at the end, and over the stations heard.
void twoDays()
{
    NewSources station;
    constexpr int StepSeconds = 600, PerStep = 200, Steps = 48 * 3600 / StepSeconds;
    countingHeap = true;
    const long long start = liveHeap.load();
    long long twoHoursIn = 0;
    int n = 0;
    for (int step = 1; step <= Steps; ++step) {
        for (int i = 0; i < PerStep; ++i, ++n)
            station.hear(n);
        station.clock.advance(StepSeconds);
        if (step == 2 * 3600 / StepSeconds) {
            twoHoursIn = liveHeap.load();
            figure("two_days_heard_stations@2h", static_cast<double>(station.heardStations()), "");
            figure("two_days_rate_limit_buckets@2h", static_cast<double>(station.rateLimitBuckets()), "");
        }
    }
    const long long end = liveHeap.load();
    countingHeap = false;
    figure("two_days_heard_stations@48h", static_cast<double>(station.heardStations()), "");
    figure("two_days_rate_limit_buckets@48h", static_cast<double>(station.rateLimitBuckets()), "");
    figure("two_days_heap_kb@2h", static_cast<double>(twoHoursIn - start) / 1024, "KB");
    figure("two_days_heap_kb@48h", static_cast<double>(end - start) / 1024, "KB");
    figure("two_days_bytes_per_new_station", static_cast<double>(end - start) / n, "B",
           "heap held at the end over the " + std::to_string(n) + " stations heard");
}

// ---- Over loopback ----

constexpr size_t HeaderSize = 36;

// The port in address is left at 0, so the system picks a free one and getsockname tells which.
// Once listen has succeeded a peer may connect before anyone accepts, which lets the caller start
// its peers first.
int listenLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

int acceptWithin(int listener, int ms)
{
    pollfd p{listener, POLLIN, 0};
    // Without the wait, accept would block for ever when the peer never starts.
    if (::poll(&p, 1, ms) != 1)
        return -1;
    const int fd = ::accept(listener, nullptr, nullptr);
    // Small frames must go out at once; held back to be joined with later ones, they would spoil
    // the latencies.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One AGW frame at a time from a socket.
class FrameReader {
public:
    explicit FrameReader(int fd) : fd(fd) {}
    // Kind and data of the next frame; false when none came within ms.
    bool next(char& kind, std::string& data, int ms)
    {
        // One deadline for the whole frame, so bytes that trickle in do not extend the wait. A
        // frame already in the buffer is returned without any wait.
        const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
        while (!complete()) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count());
            pollfd p{fd, POLLIN, 0};
            if (left < 0 || ::poll(&p, 1, left) != 1)
                return false;
            char chunk[65536];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            // The peer's close and a read error give false just as a timeout does. A partial frame
            // stays in the buffer.
            if (got <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(got));
        }
        kind = buffer[4];
        data = buffer.substr(HeaderSize, length());
        // Whatever follows the frame stays for the next call, since one read may bring several
        // frames.
        buffer.erase(0, HeaderSize + length());
        return true;
    }

private:
    size_t length() const
    {
        size_t n = 0;
        // The length field is four bytes, lowest first, so it is read from byte 31 down to 28: 2C
        // 01 00 00 gives 1 * 256 + 44 = 300.
        for (int i = 3; i >= 0; --i)
            n = n * 256 + static_cast<unsigned char>(buffer[28 + i]);
        return n;
    }
    // The first test guards the second, as length() reads bytes that exist only once the header is
    // whole.
    bool complete() const { return buffer.size() >= HeaderSize && buffer.size() >= HeaderSize + length(); }

    int fd;
    std::string buffer;
};

bool sendAll(int fd, const std::string& bytes)
{
    // MSG_NOSIGNAL turns a closed peer into a false result, where SIGPIPE would end the benchmark.
    // A short write counts as failure too.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// The trivial peer: whatever arrives goes straight back.
pid_t startEchoPeer(uint16_t port)
{
    const pid_t pid = ::fork();
    // The parent gets the child's id, or -1 when the fork failed; only the child goes on from
    // here, and it never returns.
    if (pid != 0)
        return pid;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int on = 1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ::_exit(1);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char chunk[65536];
    // Ends when the parent closes its side and read gives 0. The child leaves by _exit, so the
    // parent's exit handlers and copied output buffers are not run a second time.
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        if (::send(fd, chunk, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
            break;
    ::_exit(0);
}

pid_t startStation(const std::string& binary, const QTemporaryDir& store, const QTemporaryDir& data, uint16_t port)
{
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the station starts and reads it.
    std::ofstream(QDir(store.path()).filePath("Kestrin.ini").toStdString())
        << "[Digi]\nCallsign=QQ0DIG\nSubAlias=QQ0DIG-1\nAlias=RELAY,WIDE\nEnabled=True\nEnableWide=True\n"
           "EnableTrace=True\nDupe=9\nLog=False\nPortEnabled 0=True\nIPAddress=127.0.0.1\nIPPort="
        << port << "\n";
    const std::string storePath = store.path().toStdString();
    const std::string dataPath = data.path().toStdString();
    const std::string errors = dataPath + "/stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    // Standard error is kept in the data directory, where the message about a failed start points.
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {binary, "--headless", "--store", storePath, "--data-dir", dataPath};
    std::vector<char*> argv;
    // argv points into the strings of args, which must therefore stay unchanged until the spawn is
    // done. The list has to end with a null pointer.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Answers the station's set-up until it asks for raw frames.
bool setUpStation(int fd, FrameReader& reader)
{
    char kind = 0;
    std::string data;
    // Each frame may take up to 10 seconds. Other kinds are passed over without an answer, and
    // false means that the station fell silent or closed before it sent a "k".
    while (reader.next(kind, data, 10000)) {
        if (kind == 'G')
            sendAll(fd, agwFrame('G', std::string("1;Port1 bench;") + '\0'));
        else if (kind == 'R')
            sendAll(fd, agwFrame('R', versionAnswer(2005, 127)));
        else if (kind == 'k')
            return true;
    }
    return false;
}

void loopbackLatency(const std::string& binary, int rate, double seconds)
{
    uint16_t enginePort = 0, echoPort = 0;
    const int engineListener = listenLoopback(enginePort);
    const int echoListener = listenLoopback(echoPort);
    QTemporaryDir store, data;
    const pid_t station = startStation(binary, store, data, enginePort);
    // Both peers are started before the accepts, so neither inherits an accepted socket. With a
    // copy of echoFd the echo child would never see the end of its own connection.
    const pid_t echo = startEchoPeer(echoPort);
    const int stationFd = acceptWithin(engineListener, 10000);
    const int echoFd = acceptWithin(echoListener, 10000);
    // The set-up and the timing share one reader per socket, because bytes read ahead are kept in
    // it.
    FrameReader fromStation(stationFd), fromEcho(echoFd);
    // The order matters: the set-up runs only when both connections stand.
    if (station < 0 || stationFd < 0 || echoFd < 0 || !setUpStation(stationFd, fromStation)) {
        std::fprintf(stderr, "the station at %s did not start or set up; see %s/stderr.txt\n", binary.c_str(),
                     data.path().toStdString().c_str());
    } else {
        Encoder encoder;
        std::mt19937 random(7);
        const int frames = static_cast<int>(rate * seconds);
        const Traffic warmUp = encoder.stream(100, 200, 0, random);
        // Two thirds of these are kept, so 5000 timed frames choose from 10000 and none is sent
        // twice. Run 1 also keeps the sequence numbers clear of the warm-up's.
        const Traffic traffic = encoder.stream(100, 3 * frames, 1, random);
        // Only frames that are repeated: every third one is a copy the station refuses.
        std::vector<std::string> repeated;
        for (size_t at = 0, i = 0; at < traffic.bytes.size(); ++i) {
            size_t length = 0;
            for (int b = 3; b >= 0; --b)
                length = length * 256 + static_cast<unsigned char>(traffic.bytes[at + 28 + b]);
            if (i % 3 != 1)
                repeated.push_back(traffic.bytes.substr(at, HeaderSize + length));
            // Steps from header to header by the same length field that FrameReader reads.
            at += HeaderSize + length;
        }
        sendAll(stationFd, warmUp.bytes);
        char kind = 0;
        std::string got;
        // Reads the warm-up's repeats away until 200 ms pass in silence, so that the timing starts
        // with an idle station.
        while (fromStation.next(kind, got, 200)) {
        }

        std::vector<double> stationUs, echoUs;
        int lost = 0;
        auto timeOne = [&](int fd, FrameReader& reader, const std::string& frame, bool isStation) {
            // The repeat carries the frame's information text unchanged; the echo carries the whole frame.
            const std::string info = frame.substr(frame.rfind('='));
            const auto start = Steady::now();
            sendAll(fd, frame);
            while (reader.next(kind, got, 1000)) {
                // Other frames from the station are read and skipped; from the echo peer the first
                // frame counts.
                if (isStation ? (kind == 'K' && got.ends_with(info)) : true) {
                    const std::chrono::duration<double, std::micro> took = Steady::now() - start;
                    (isStation ? stationUs : echoUs).push_back(took.count());
                    return;
                }
            }
            // Reached when no matching answer came: a second without a frame, or a closed
            // connection. Frames of both peers are counted here.
            ++lost;
        };
        const auto period = std::chrono::nanoseconds(1000000000 / rate);
        auto next = Steady::now();
        for (int i = 0; i < frames; ++i) {
            // The times are set from the start and not from the last frame, so one slow answer
            // does not shift the schedule. After a delay the next frames follow at once until it
            // is caught up.
            next += period;
            std::this_thread::sleep_until(next);
            const std::string& frame = repeated[static_cast<size_t>(i) % repeated.size()];
            // The order changes with every frame, so that going first or second favours neither
            // peer.
            if (i % 2 == 0) {
                timeOne(stationFd, fromStation, frame, true);
                timeOne(echoFd, fromEcho, frame, false);
            } else {
                timeOne(echoFd, fromEcho, frame, false);
                timeOne(stationFd, fromStation, frame, true);
            }
        }
        const std::string note = std::to_string(stationUs.size()) + " frames at " + std::to_string(rate) +
                                 "/s, interleaved with the echo" + (lost ? ", " + std::to_string(lost) + " lost" : "");
        // With no values on either side there is nothing to sort, and percentile must not be given
        // an empty list.
        if (!stationUs.empty() && !echoUs.empty()) {
            figure("loopback_latency_us_p50", percentile(stationUs, 0.50), "us", note);
            figure("loopback_latency_us_p99", percentile(stationUs, 0.99), "us");
            figure("echo_latency_us_p50", percentile(echoUs, 0.50), "us");
            figure("echo_latency_us_p99", percentile(echoUs, 0.99), "us");
            figure("latency_ratio_p99", percentile(stationUs, 0.99) / percentile(echoUs, 0.99), "x");
        }
    }
    if (station > 0) {
        ::kill(station, SIGTERM);
        const auto deadline = Steady::now() + std::chrono::seconds(10);
        // waitpid gives 0 while the station still runs and collects it once it has ended. After 10
        // seconds it is killed outright, so the benchmark cannot hang here.
        while (::waitpid(station, nullptr, WNOHANG) == 0) {
            if (Steady::now() > deadline) {
                ::kill(station, SIGKILL);
                ::waitpid(station, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(echoFd);
    ::close(stationFd);
    // Must follow the close of echoFd, which is what ends the child's loop; the other way round
    // this would wait for ever.
    if (echo > 0)
        ::waitpid(echo, nullptr, 0);
    ::close(engineListener);
    ::close(echoListener);
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    bool latencyOnly = false; // for a second look at the latency when the first run was disturbed
    std::string binary = KESTRIN_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke = true;
        else if (arg == "--latency-only")
            latencyOnly = true;
        else if (arg == "--kestrin" && i + 1 < argc)
            binary = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--smoke] [--latency-only] [--kestrin PATH]\n", argv[0]);
            return 64;
        }
    }

    const std::vector<int> sizes = smoke ? std::vector<int>{100, 1000} : std::vector<int>{100, 1000, 10000, 100000};
    if (latencyOnly) {
        loopbackLatency(binary, 1000, smoke ? 0.3 : 5.0);
        return 0;
    }
    std::vector<double> rates;
    for (int stations : sizes)
        rates.push_back(framesPerSecond(stations, smoke ? 3000 : 150000, smoke ? 1 : 7));
    figure(smoke ? "scaling_1000_vs_100" : "scaling_100000_vs_100", rates.front() / rates.back(), "x",
           "cost per frame, largest list over 100 stations");
    const double counted = framesPerSecond(1000, smoke ? 3000 : 150000, smoke ? 1 : 7, Beside::Statistics);
    figure("statistics_us_per_frame", 1e6 / counted - 1e6 / rates[1], "us", "beside frames_per_s@1000");
    const double routed = framesPerSecond(1000, smoke ? 3000 : 150000, smoke ? 1 : 7, Beside::TwoRoutes);
    figure("second_route_us_per_frame", 1e6 / routed - 1e6 / rates[1], "us", "beside frames_per_s@1000");

    loopbackLatency(binary, 1000, smoke ? 0.3 : 5.0);
    heardMemory(smoke ? 10000 : 100000);
    for (int sources : smoke ? std::vector<int>{10000} : std::vector<int>{100000, 1000000})
        residentGrowth(sources);
    twoDays();
    return 0;
}
