// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StatsTable.h"

#include "base/Clock.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>

namespace kestrin {

namespace {

// Renders the channel's counters as text: a table by hour with totals, a one-line summary of the
// last hour, and one for the IGate. The table walks ten-minute slots oldest first and adds them up
// into hours, so it relies on the order in which the series delivers them. For the command line,
// the stored settings are loaded first, then the statistics are rebuilt from the logs with them,
// and only then is the table printed.
constexpr int64_t HourSeconds = 3600;

std::string percent(double value)
{
    return QString::number(value, 'f', 1).toStdString();
}

std::string row(const std::string& hour, const Tally& t, int64_t spanSeconds)
{
    char line[128];
    // The airtime is what was heard plus what was sent. The hour still running is also measured
    // against the full span given, so its percent starts low.
    std::snprintf(line, sizeof line, "%-6s %7d %9d %13d %8d %9d %10s\n", hour.c_str(), t.heard, t.repeated,
                  t.notRepeated, t.beacons, t.messages, percent(airtimePercent(t.heardMs + t.sentMs, spanSeconds)).c_str());
    return line;
}

} // namespace

std::string statsTable(const ChannelStatistics& statistics, const QDateTime& now)
{
    const int64_t nowUtc = now.toSecsSinceEpoch();
    std::string text = "Hour     Heard  Repeated  Not repeated  Beacons  Messages  Airtime %\n";
    Tally hour;
    // Zero stands for no hour begun, which keeps the first flush from printing an empty row.
    int64_t hourStart = 0;
    Tally all;
    const auto flush = [&] {
        if (hourStart == 0)
            return;
        const QString name = QDateTime::fromSecsSinceEpoch(hourStart, now.timeZone()).toString(QStringLiteral("HH:mm"));
        text += row(name.toStdString(), hour, HourSeconds);
    };
    for (const ChannelStatistics::Slot& slot : statistics.series(nowUtc, tableSpan(nowUtc))) {
        // Rounds down to the UTC hour: 36600 becomes 36000. The label is in now's time zone, so a
        // zone at +05:30 shows rows starting at half past.
        const int64_t start = slot.start - slot.start % HourSeconds;
        if (start != hourStart) {
            flush();
            hourStart = start;
            hour = {};
        }
        hour.add(slot.tally);
        all.add(slot.tally);
    }
    // The last hour has no later slot to trigger its row.
    flush();
    text += "Total: heard " + std::to_string(all.heard) + ", repeated " + std::to_string(all.repeated);
    for (const auto& [reason, n] : all.reasons)
        text += ", " + reason + " " + std::to_string(n);
    text += "\n";
    if (const std::string igate = igateSummary(all); !igate.empty())
        text += "IGate: " + igate + "\n";
    return text;
}

std::string igateSummary(const Tally& t)
{
    // Refusals alone are enough for a line, which then begins "gated up 0, gated down 0".
    if (t.gatedUp == 0 && t.gatedDown == 0 && t.notUp.empty() && t.notDown.empty())
        return {};
    std::string text = "gated up " + std::to_string(t.gatedUp) + ", gated down " + std::to_string(t.gatedDown);
    for (const auto& [name, reasons] : {std::pair{"not up", &t.notUp}, std::pair{"not down", &t.notDown}}) {
        if (reasons->empty())
            continue;
        text += std::string("; ") + name + ":";
        const char* separator = " ";
        for (const auto& [reason, n] : *reasons) {
            text += separator + reason + " " + std::to_string(n);
            separator = ", ";
        }
    }
    return text;
}

int64_t tableSpan(int64_t nowUtc)
{
    const int64_t firstHour = nowUtc - nowUtc % HourSeconds - 23 * HourSeconds;
    // The span ends with the current bucket, not the hour. For 100000 the first hour is 97200 -
    // 82800 = 14400 and the bucket starts at 99600, giving 99600 - 14400 + 600 = 85800 seconds, or
    // 143 buckets. A full 86400 would reach into a 24th earlier hour.
    return nowUtc - nowUtc % ChannelStatistics::BucketSeconds - firstHour + ChannelStatistics::BucketSeconds;
}

std::string hourSummary(const ChannelStatistics& statistics, const QDateTime& now)
{
    const Tally t = statistics.total(now.toSecsSinceEpoch(), HourSeconds);
    return "last hour: heard " + std::to_string(t.heard) + ", repeated " + std::to_string(t.repeated) +
           ", not repeated " + std::to_string(t.notRepeated) + ", beacons " + std::to_string(t.beacons) +
           ", messages " + std::to_string(t.messages) + ", airtime " +
           percent(airtimePercent(t.heardMs + t.sentMs, HourSeconds)) + " %";
}

DigiSettings storedSettings(const QString& storeFolder)
{
    // Whatever fails to load is reported into a scratch folder, not into the station's own log.
    QTemporaryDir scratch;
    SystemClock clock;
    // The scratch folder is declared before the context, so it is removed only after the context
    // is gone.
    Context ctx(clock, scratch.path());
    SettingsStore store(storeFolder);
    if (QFileInfo::exists(store.fileOf("Kestrin")))
        LoadSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.tracer);
    return ctx.settings;
}

bool runStats(const QString& dataDir, const QString& storeFolder, const QDateTime& now, std::ostream& out,
              std::ostream& err)
{
    const std::string folder = QFile::encodeName(dataDir).toStdString();
    if (!QDir(dataDir).exists()) {
        err << "kestrin: the data folder " << folder << " does not exist; name the station's with --data-dir DIR.\n";
        return false;
    }
    // The airtime depends on the ports' bit rates.
    const DigiSettings settings = storedSettings(storeFolder);
    // The statistics keep a reference to the settings, so these must be a local that outlives
    // them, not a temporary.
    ChannelStatistics statistics(settings);
    statistics.rebuild(dataDir, now);
    // Finding nothing is only a notice: the table still follows and the result is true.
    if (statistics.buckets().empty())
        err << "kestrin: no frames in the daily logs of " << folder
            << " for the last 24 hours (the station writes them while Log=True).\n";
    out << statsTable(statistics, now);
    return true;
}

} // namespace kestrin
