// SPDX-License-Identifier: GPL-3.0-or-later
// Time to handle one received frame while the station lists are open: the Dupe
// List over 2,000 stations with every slot in use (also with a station opened
// and a frame selected, as when one is read), the Digi Stations window
// over a full digi-from table, both, and neither as the baseline. Each burst is
// frames handled back to back; the windows lay out and paint after a burst.
// The Statistics window, with the counters subscribed to the reports, is read
// again after each burst, as its refresh once a minute does.
// --grab FILE saves the windows of each case with the Dupe List open, after its last burst, as PNG.
// Run: QT_QPA_PLATFORM=offscreen build/bin/kestrin_lists_bench [--frames N] [--bursts N] [--grab FILE]
#include "digipeater/DigiFromEditing.h"
#include "digipeater/FrameHandler.h"
#include "gui/frmDigiStations.h"
#include "gui/frmDupeList.h"
#include "gui/frmStatistics.h"
#include "network/DigiMessages.h"
#include "network/UpdateDigiFrom.h"
#include "stats/ChannelStatistics.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Measures how much each open window adds to the handling of one received frame. For each case
// main has measure build a fresh Bench, which fills the heard list and the digi-from table, opens
// the chosen windows and lets them paint; hear then gives the frame handler one frame at a time
// under a timer. Painting after a burst is timed apart from the frames. The case without windows
// must run first, because the later ones divide their 99th percentile by its figure.
constexpr int Stations = 2000;

// The number in the middle keeps the names apart, while the suffix runs from 1 to 15: station 16
// is QQ16AB-2.
std::string station(int n)
{
    return "QQ" + std::to_string(n) + "AB-" + std::to_string(n % 15 + 1);
}

std::string digipeater(int n)
{
    return "QQ" + std::to_string(n) + "DG";
}

struct Bench {
    FakeClock clock;
    QTemporaryDir dataDir;
    Context ctx{clock, dataDir.path()};
    RecordingSender sender;
    RecordingMonitor monitor;
    RecordingMessages messages;
    DigiMessages digiMessages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};
    FrameHandler handler{ctx, sender, digiMessages};
    DigiFromEditing editing{ctx.digiFrom};
    ChannelStatistics statistics{ctx.settings};
    QMdiArea area;
    // Owned by area; null in the cases without statistics, so measure checks it before a refresh.
    frmStatistics* statisticsWindow = nullptr;
    int sent = 0;

    Bench(bool dupeListOpen, bool reading, bool digiStationsOpen, bool statisticsOpen)
    {
        DigiSettings& s = ctx.settings;
        s.Enabled = s.EnableWide = s.EnableTrace = true;
        s.Callsign = "QQ0DIG";
        s.SubAlias = "QQ0DIG-1";
        s.Alias = "RELAY,WIDE";
        s.Buffer = 500;
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        ctx.portEnabled.fill(true);
        ctx.rules[0] = "+*";

        for (int d = 0; d < TableSize; ++d) {
            DigiFromEntry& entry = ctx.digiFrom[static_cast<size_t>(d)];
            entry.DigiFrom = digipeater(d);
            entry.bDigiFrom = true;
            entry.DigiHrdTime = d * 7;
            entry.DigiFromLat = "51" + std::to_string(10 + d % 50) + ".00N";
            entry.DigiFromLon = "001" + std::to_string(10 + d % 50) + ".00W";
            entry.DigiFromLast = lastHeardNow(clock);
        }
        // Every station with all its slots in use.
        for (int n = 0; n < Stations; ++n) {
            for (int slot = 0; slot < 11; ++slot) {
                Packet frame;
                frame.Data = "=5130.00N/00010.00W-frame " + std::to_string(slot);
                frame.Via = digipeater(slot) + "*,WIDE2-1";
                ctx.repeater.UpdateHeardList(frame, station(n), station(n) + "APRS" + frame.Data);
            }
        }

        area.resize(1200, 900);
        area.show();
        if (dupeListOpen) {
            auto* dupeList = new frmDupeList(ctx);
            dupeList->follow(handler);
            area.addSubWindow(dupeList)->show();
            if (reading) {
                auto* tree = dupeList->findChild<QTreeView*>(QStringLiteral("trvStations"));
                const QModelIndex station = tree->model()->index(1, 0);
                const QModelIndex path = tree->model()->index(0, 0, station);
                tree->expand(station);
                tree->expand(path);
                tree->setCurrentIndex(tree->model()->index(0, 0, path));
            }
        }
        if (digiStationsOpen)
            area.addSubWindow(new frmDigiStations(ctx.settings, handler, editing, digiMessages, messages))->show();
        if (statisticsOpen) {
            QObject::connect(&handler, &FrameHandler::reported, &handler,
                             [this](const FrameReport& report) { statistics.record(report, clock.utcSeconds()); });
            statisticsWindow = new frmStatistics(statistics, clock);
            area.addSubWindow(statisticsWindow)->show();
        }
        QApplication::processEvents();
    }

    // One frame from a known station through a known digipeater, never a duplicate.
    void hear()
    {
        clock.advance(1);
        // The running number picks station and digipeater by remainder and also ends the text,
        // which keeps each frame new: frame 2005 comes from station 5 through digipeater 86.
        const int n = sent++;
        handler.AGWDecodedPacket(station(n % Stations), "APRS", digipeater(n % TableSize) + "*,WIDE2-2",
                                 "=5130.00N/00010.00W-bench frame " + std::to_string(n), 40, "U", 1);
    }
};

struct Figures {
    double median, p99, repaint;
};

Figures measure(bool dupeListOpen, bool reading, bool digiStationsOpen, bool statisticsOpen, int frames, int bursts,
                const QString& grab)
{
    Bench bench(dupeListOpen, reading, digiStationsOpen, statisticsOpen);
    std::vector<double> perFrame;
    double repaint = 0;
    QElapsedTimer timer;
    for (int b = 0; b < bursts; ++b) {
        for (int f = 0; f < frames; ++f) {
            timer.start();
            bench.hear();
            perFrame.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        }
        timer.start();
        if (bench.statisticsWindow)
            bench.statisticsWindow->refresh();
        QApplication::processEvents();
        repaint = std::max(repaint, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    if (!grab.isEmpty() && dupeListOpen)
        bench.area.grab().save(grab);
    std::sort(perFrame.begin(), perFrame.end());
    const auto at = [&](double q) { return perFrame[static_cast<size_t>(q * static_cast<double>(perFrame.size() - 1))]; };
    return {at(0.5), at(0.99), repaint};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int frames = 200;
    int bursts = 5;
    QString grab;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--bursts") == 0)
            bursts = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--grab") == 0)
            grab = QString::fromLocal8Bit(argv[i + 1]);
    }

    const struct {
        const char* name;
        bool dupeList, reading, digiStations, statistics;
    } cases[] = {
        {"baseline", false, false, false, false},
        {"dupe_list", true, false, false, false},
        {"dupe_list_reading", true, true, false, false},
        {"digi_stations", false, false, true, false},
        {"both_open", true, false, true, false},
        {"statistics", false, false, false, true},
    };
    double baselineP99 = 0;
    for (const auto& c : cases) {
        const Figures f = measure(c.dupeList, c.reading, c.digiStations, c.statistics, frames, bursts,
                                  c.reading ? grab : QString());
        std::printf("%s_frame_median: %.1f us\n", c.name, f.median);
        std::printf("%s_frame_p99: %.1f us\n", c.name, f.p99);
        std::printf("%s_burst_repaint_max: %.2f ms\n", c.name, f.repaint);
        if (!c.dupeList && !c.digiStations && !c.statistics)
            baselineP99 = f.p99;
        else
            std::printf("%s_p99_over_baseline: %.1f x\n", c.name, f.p99 / baselineP99);
    }
    return 0;
}
