// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebPages.h"

#include "shell/Version.h"
#include "stats/StatsTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace kestrin {

namespace {

// Turns the station's state into Prometheus text for metrics and compact JSON for the status, the
// frames and the chart. The functions read what they are passed and change none of it; only the
// memory figure comes from elsewhere, from /proc. Small helpers fix the shape of a tally, a call
// count and a frame row, so each looks the same wherever it appears. The metrics use the running
// tally since the start, while the day's figures and the chart use the span that tableSpan gives
// for the current time.
constexpr size_t TopCount = 10;

// A label value: backslash, double quote and line feed escaped.
std::string labelValue(const std::string& text)
{
    std::string escaped;
    // Going byte by byte does not harm UTF-8, as the three escaped characters are ASCII and never
    // occur inside a longer sequence.
    for (const char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        // A raw line feed would end the sample in the middle of its label. Both arms are strings
        // so that the conditional has one type.
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return escaped;
}

// Builds the text by appending in call order. The format wants a family's samples together below
// its header, so call family once, then sample for each of its values, before the next family.
class Metrics {
public:
    void family(const char* name, const char* type, const char* help)
    {
        text.append("# HELP ").append(name).append(" ").append(help).append("\n");
        text.append("# TYPE ").append(name).append(" ").append(type).append("\n");
    }
    // The labels are the ready text between the braces; their values must already have gone
    // through labelValue.
    void sample(const char* name, double value, const std::string& labels = {})
    {
        text.append(name);
        if (!labels.empty())
            text.append("{").append(labels).append("}");
        // With 15 digits a whole number below 1e15 prints in full; with the default 6, 1234567
        // would become 1.23457e+06. The decimal point does not depend on the locale.
        text.append(" ").append(QByteArray::number(value, 'g', 15).toStdString()).append("\n");
    }
    std::string text;
};

// Reads the bytes as UTF-8; invalid sequences become replacement characters, so text in the JSON
// can differ from the bytes that were heard.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// An array keeps the order of the counts, which an object keyed by call would lose, as QJsonObject
// sorts its keys.
QJsonArray callCounts(const CallCounts& counts)
{
    QJsonArray rows;
    for (const auto& [call, n] : counts)
        rows.append(QJsonObject{{"call", qs(call)}, {"frames", n}});
    return rows;
}

// Airtime stays in milliseconds here, as the key names say, while metricsText divides the same
// fields by 1000.
QJsonObject tallyJson(const Tally& t)
{
    QJsonObject reasons;
    for (const auto& [reason, n] : t.reasons)
        reasons[qs(reason)] = n;
    return {{"heard", t.heard},           {"repeated", t.repeated}, {"notRepeated", t.notRepeated},
            {"beacons", t.beacons},       {"messages", t.messages}, {"heardAirtimeMs", t.heardMs},
            {"sentAirtimeMs", t.sentMs},  {"reasons", reasons}};
}

QJsonObject rowJson(const FrameRow& row)
{
    QJsonArray routes;
    for (const FrameRow::Routed& routed : row.routes)
        routes.append(QJsonObject{{"port", routed.port}, {"route", qs(routed.route)}, {"done", qs(routed.done)},
                                  {"repeated", routed.repeated}});
    // QJsonValue has no constructor for an unsigned 64-bit number, so the cast is needed to choose
    // one.
    return {{"seq", static_cast<qint64>(row.seq)}, {"utc", static_cast<qint64>(row.utc)},       {"port", row.port},
            {"heard", qs(row.heard)},             {"done", qs(row.done)}, {"repeated", row.repeated},
            {"routes", routes}};
}

} // namespace

QByteArray metricsText(const StationState& state, int64_t residentBytes)
{
    const Tally& t = state.statistics.running();
    Metrics m;
    m.family("kestrin_frames_heard_total", "counter", "Frames heard since the start.");
    m.sample("kestrin_frames_heard_total", t.heard);
    m.family("kestrin_frames_repeated_total", "counter", "Frames repeated since the start.");
    m.sample("kestrin_frames_repeated_total", t.repeated);
    m.family("kestrin_frames_not_repeated_total", "counter", "Frames heard and not repeated, by reason.");
    // One sample per reason counted so far; with none yet, the family shows only its header.
    for (const auto& [reason, n] : t.reasons)
        m.sample("kestrin_frames_not_repeated_total", n, "reason=\"" + labelValue(reason) + "\"");
    m.family("kestrin_airtime_seconds_total", "counter", "Estimated time on air, heard and sent.");
    m.sample("kestrin_airtime_seconds_total", t.heardMs / 1000, "direction=\"heard\"");
    m.sample("kestrin_airtime_seconds_total", t.sentMs / 1000, "direction=\"sent\"");
    // Built once, so that both link metrics carry the same label and can be matched on it.
    const std::string link = "link=\"" + labelValue(state.link.name) + "\"";
    m.family("kestrin_link_up", "gauge", "1 while the link to the engine is up.");
    m.sample("kestrin_link_up", state.link.up ? 1 : 0, link);
    m.family("kestrin_link_outages_total", "counter", "Times the link to the engine was lost.");
    m.sample("kestrin_link_outages_total", state.link.outages, link);
    m.family("kestrin_held_repeats_total", "counter", "Repeats held for ViscousDelay, then sent.");
    m.sample("kestrin_held_repeats_total", static_cast<double>(state.heldRepeats));
    m.family("kestrin_digipeater_enabled", "gauge", "1 while the digipeater repeats.");
    m.sample("kestrin_digipeater_enabled", state.settings.Enabled ? 1 : 0);
    // Without an IGate its families are left out, not shown as zero.
    if (state.igate) {
        const IGateStation::Counts& c = state.igate->counts();
        m.family("kestrin_igate_gated_total", "counter", "Packets gated since the start: up to APRS-IS, down to the air.");
        m.sample("kestrin_igate_gated_total", static_cast<double>(c.gatedUp), "direction=\"up\"");
        m.sample("kestrin_igate_gated_total", static_cast<double>(c.gatedDown), "direction=\"down\"");
        m.family("kestrin_igate_dropped_total", "counter", "Packets not gated, by direction and reason.");
        // The direction label keeps the two loops apart: a reason found in both maps would
        // otherwise give two samples with the same name and labels, which the format forbids.
        for (const auto& [reason, n] : c.dropped)
            m.sample("kestrin_igate_dropped_total", static_cast<double>(n),
                     "direction=\"up\",reason=\"" + labelValue(reason) + "\"");
        for (const auto& [reason, n] : c.droppedDown)
            m.sample("kestrin_igate_dropped_total", static_cast<double>(n),
                     "direction=\"down\",reason=\"" + labelValue(reason) + "\"");
    }
    // These last two carry the names Prometheus client libraries use, hence no kestrin_ prefix.
    m.family("process_start_time_seconds", "gauge", "Start time of the process since the epoch, in seconds.");
    m.sample("process_start_time_seconds", static_cast<double>(state.startUtc));
    m.family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    m.sample("process_resident_memory_bytes", static_cast<double>(residentBytes));
    return QByteArray::fromStdString(m.text);
}

int64_t residentMemoryBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go, because files under /proc report a size of 0 and cannot be read by their
    // size.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages, not bytes: 2500 pages of 4096 bytes give 10240000. A
    // missing field gives 0, as does a file that does not open.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

QByteArray statusJson(const StationState& state)
{
    const DigiSettings& s = state.settings;
    // One span for the day's tally and both top lists, so that they cover the same time.
    const int64_t span = tableSpan(state.nowUtc);
    QJsonArray digis;
    for (const DigiFromEntry& e : state.digiFrom)
        if (!e.DigiFrom.empty())
            digis.append(QJsonObject{{"call", qs(e.DigiFrom)},
                                     {"accepted", e.bDigiFrom},
                                     {"frames", e.DigiHrdTime},
                                     {"last", qs(e.DigiFromLast)},
                                     {"latitude", qs(e.DigiFromLat)},
                                     {"longitude", qs(e.DigiFromLon)}});
    const QJsonObject link{{"name", qs(state.link.name)},
                           {"state", qs(state.link.text)},
                           {"up", state.link.up},
                           {"outages", state.link.outages}};
    const QJsonObject status{
        {"callsign", qs(s.Callsign)},
        {"alias", qs(s.Alias)},
        {"subAlias", qs(s.SubAlias)},
        {"version", qs(versionText())},
        {"startedUtc", static_cast<qint64>(state.startUtc)},
        {"uptimeSeconds", static_cast<qint64>(state.nowUtc - state.startUtc)},
        {"digipeater", s.Enabled},
        {"links", QJsonArray{link}},
        {"heldRepeats", static_cast<qint64>(state.heldRepeats)},
        {"sinceStart", tallyJson(state.statistics.running())},
        {"day", tallyJson(state.statistics.total(state.nowUtc, span))},
        {"digiStations", digis},
        {"topSources", callCounts(state.statistics.topSources(state.nowUtc, span, TopCount))},
        {"topDigis", callCounts(state.statistics.topDigis(state.nowUtc, span, TopCount))},
        {"lastFrame", static_cast<qint64>(state.frames.lastSeq())}};
    if (!state.igate)
        return QJsonDocument(status).toJson(QJsonDocument::Compact);
    // The status is const, so the IGate part goes into a copy. The key exists only when there is
    // an IGate.
    QJsonObject withIGate = status;
    const IGateStation::Counts& c = state.igate->counts();
    withIGate.insert(QStringLiteral("igate"), QJsonObject{{"state", qs(state.igate->stateText())},
                                                          {"gatedUp", static_cast<qint64>(c.gatedUp)},
                                                          {"gatedDown", static_cast<qint64>(c.gatedDown)}});
    return QJsonDocument(withIGate).toJson(QJsonDocument::Compact);
}

// Gives the kept rows numbered above since, oldest first. With rows 5 to 8 kept, since 6 gives 7
// and 8, and 0 gives all four, as numbers start at 1. Rows the ring has dropped cannot be had
// again.
QByteArray framesJson(const FrameRing& frames, uint64_t since)
{
    QJsonArray rows;
    for (const FrameRow& row : frames.rows())
        if (row.seq > since)
            rows.append(rowJson(row));
    // The last number is sent even when no row is newer.
    return QJsonDocument(QJsonObject{{"last", static_cast<qint64>(frames.lastSeq())}, {"frames", rows}})
        .toJson(QJsonDocument::Compact);
}

QByteArray frameJson(const FrameRow& row)
{
    return QJsonDocument(rowJson(row)).toJson(QJsonDocument::Compact);
}

QByteArray chartJson(const ChannelStatistics& statistics, int64_t nowUtc)
{
    QJsonArray buckets;
    // Summed from the very slots sent, so the total agrees with the chart.
    Tally all;
    for (const ChannelStatistics::Slot& slot : statistics.series(nowUtc, tableSpan(nowUtc))) {
        const Tally& t = slot.tally;
        all.add(t);
        // Slots go as bare arrays without keys, so the order here must match the columns named
        // below. Airtime is heard and sent time together, as a share of one bucket.
        buckets.append(QJsonArray{static_cast<qint64>(slot.start), t.heard, t.repeated, t.notRepeated,
                                airtimePercent(t.heardMs + t.sentMs, ChannelStatistics::BucketSeconds)});
    }
    return QJsonDocument(QJsonObject{{"columns", QJsonArray{"start", "heard", "repeated", "notRepeated", "airtime"}},
                                     {"slots", buckets},
                                     {"total", tallyJson(all)}})
        .toJson(QJsonDocument::Compact);
}

} // namespace kestrin
