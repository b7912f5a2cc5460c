// SPDX-License-Identifier: GPL-3.0-or-later
// The status page's cost per frame, one figure a line as "name: value unit":
//   web_us_per_frame@none      a frame through the whole station (intake to its reports), no page server;
//   web_us_per_frame@0_pages   the same with the server listening and no page open: a row added to the ring;
//   web_us_per_frame@5_pages   five pages following the live feed, each sent the frame;
//   web_extra_us_per_frame@N   the difference to the station without the server.
// Run: build/bin/kestrin_web_bench [--smoke]
#include "support/FakeEngine.h"
#include "support/Fakes.h"

#include "config/SettingsStore.h"
#include "shell/Station.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::test;

namespace {

void figure(const std::string& name, double value, const char* unit)
{
    std::printf("%s: %.2f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// Microseconds per frame through a connected station, with the server and pages asked for.
double perFrame(bool server, int pages, int frames)
{
    ContextFixture fixture;
    Context& ctx = fixture.ctx;
    FakeEngine engine;
    DigiSettings& s = ctx.settings;
    s.Callsign = "QQ1AB";
    s.SubAlias = "QQ1AB-1";
    s.Enabled = true;
    s.EnableWide = true;
    s.Dupe = 30;
    s.Buffer = 500;
    s.DigiTxInterval = 10;
    s.IPAddress = "127.0.0.1";
    s.IPPort = std::to_string(engine.port());
    s.HttpAddress = "127.0.0.1";
    s.HttpPort = "0";
    ctx.rules[0] = "+*";
    ctx.portEnabled[0] = true;
    QTemporaryDir storeDir;
    SettingsStore store(storeDir.path());
    RecordingMessages messages;
    StationOptions timing;
    timing.connectTimeoutMs = 600000;
    timing.answerWaitMs = 600000;
    Station station(ctx, store, messages, timing);
    std::optional<WebServer> web;
    std::vector<std::unique_ptr<QTcpSocket>> feeds;
    if (server) {
        web.emplace(ctx, station);
        if (!web->start().empty())
            return -1;
        for (int n = 0; n < pages; ++n) {
            feeds.push_back(std::make_unique<QTcpSocket>());
            feeds.back()->connectToHost(QStringLiteral("127.0.0.1"), web->port());
            feeds.back()->write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QObject::connect(feeds.back().get(), &QTcpSocket::readyRead, feeds.back().get(),
                             [feed = feeds.back().get()] { feed->readAll(); });
        }
        if (!pumpUntil([&] { return web->liveFeeds() == static_cast<size_t>(pages); }))
            return -1;
    }
    station.start();
    if (!pumpUntil([&] { return engine.kinds(1).find('k') != std::string::npos; }))
        return -1;

    std::string data;
    const auto run = [&](int first, int count) {
        for (int n = first; n < first + count; ++n) {
            data = "frame " + std::to_string(n);
            station.AGWDecodedPacket("QQ" + std::to_string(n % 1000) + "CD", "APRS", "WIDE2-2", data,
                                     static_cast<int>(data.size()), "U", 0);
            if (n % 100 == 0) // the pages and the engine read what they were sent
                QCoreApplication::processEvents();
        }
    };
    run(0, frames / 10); // warm-up
    const auto start = std::chrono::steady_clock::now();
    run(frames / 10, frames);
    const auto spent = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return spent / frames;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int frames = smoke ? 200 : 20000;
    const double none = perFrame(false, 0, frames);
    const double idle = perFrame(true, 0, frames);
    const double five = perFrame(true, 5, frames);
    if (none < 0 || idle < 0 || five < 0) {
        std::fprintf(stderr, "kestrin_web_bench: the station or its page could not be set up\n");
        return 1;
    }
    figure("web_us_per_frame@none", none, "us");
    figure("web_us_per_frame@0_pages", idle, "us");
    figure("web_us_per_frame@5_pages", five, "us");
    figure("web_extra_us_per_frame@0_pages", idle - none, "us");
    figure("web_extra_us_per_frame@5_pages", five - none, "us");
    return 0;
}
