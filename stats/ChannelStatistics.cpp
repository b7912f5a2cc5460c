// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/ChannelStatistics.h"

#include "digipeater/DailyLog.h"
#include "digipeater/FrameReport.h"
#include "stats/Airtime.h"
#include "stats/IGateLog.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <ranges>

namespace kestrin {

namespace {

// Path aliases a digipeater may leave marked used without its own call in front:
// RELAY, WIDE, TRACE, and those two with a hop count (WIDE2, WIDE2-1).
bool isPathAlias(std::string_view element)
{
    if (element == "RELAY")
        return true;
    for (std::string_view alias : {"WIDE", "TRACE"})
        if (element.starts_with(alias)) {
            // A count of 8, 9 or 0, or two digits, fails here, and the element then passes for a
            // station's call. "WIDE2-1" leaves "2-1" (three characters with a dash in the middle)
            // and is an alias; "WIDE12" leaves "12" and is not.
            const std::string_view rest = element.substr(alias.size());
            return rest.empty() || (rest[0] >= '1' && rest[0] <= '7' &&
                                    (rest.size() == 1 || (rest.size() == 3 && rest[1] == '-')));
        }
    return false;
}

// The station a frame was heard through: the last used element of its path that names one.
std::string_view throughOf(std::string_view via)
{
    // For "A*,WIDE2*,B" this takes A, passes over WIDE2 because it names nobody, and stops at B,
    // which has no star: the answer is A. An empty result means that no station is named among the
    // used elements. The view points into the caller's via, so it lives no longer than that text
    // does.
    std::string_view through;
    while (!via.empty()) {
        const size_t comma = via.find(',');
        std::string_view element = via.substr(0, comma);
        via = comma == std::string_view::npos ? std::string_view() : via.substr(comma + 1);
        if (!element.ends_with('*'))
            break;
        element.remove_suffix(1);
        if (!element.empty() && !isPathAlias(element))
            through = element;
    }
    return through;
}

// "From>To,TxVia", maybe after "Held N s ": the path the repeat took.
std::string repeatPath(const std::string& out1)
{
    // The comma is looked for only after the arrow, so nothing in a "Held" prefix can be mistaken
    // for the start of the path: "Held 5 s A>B,C*,D" gives "C*,D". Without an arrow, or with no
    // comma after it, the path is empty.
    const size_t arrow = out1.find('>');
    const size_t comma = arrow == std::string::npos ? arrow : out1.find(',', arrow);
    return comma == std::string::npos ? std::string() : out1.substr(comma + 1);
}

// The next line of a log, without its line end; false at the end. A line
// longer than any record is read through and comes back empty, so that a file
// without line ends costs no more than a record.
bool nextLine(QIODevice& log, std::string& line)
{
    constexpr qint64 LongestRecordLine = 64 * 1024;
    if (log.atEnd())
        return false;
    QByteArray chunk = log.readLine(LongestRecordLine);
    // A chunk with no line end before the end of the file was cut at the limit. The rest of that
    // line must be read away here, or its tail would come back as a line of its own. A last line
    // that merely lacks its line end is kept.
    if (!chunk.endsWith('\n') && !log.atEnd()) {
        while (!chunk.endsWith('\n') && !log.atEnd())
            chunk = log.readLine(LongestRecordLine);
        chunk.clear();
    }
    if (chunk.endsWith('\n'))
        chunk.chop(1);
    // Checked after the "\n" has gone, so that "\r\n" loses both characters.
    if (chunk.endsWith('\r'))
        chunk.chop(1);
    line.assign(chunk.constData(), static_cast<size_t>(chunk.size()));
    return true;
}

int64_t bucketStart(int64_t utcSeconds)
{
    // Integer division rounds toward zero, so times before 1970 are shifted first to round down as
    // the others do. If a bucket were 600 s, 1250 would give 1200 and -1 would give -600, where
    // plain division would give 0.
    const int64_t b = ChannelStatistics::BucketSeconds;
    return utcSeconds >= 0 ? utcSeconds / b * b : (utcSeconds - b + 1) / b * b;
}

} // namespace

// Counts one frame for a call and keeps calls and ranks in step: each call has one rank, made of
// its total, the number of its last add, and a pointer to its key in calls. The smallest rank is
// thus the call with the fewest frames, the longest unheard among equals, and that one gives way
// when the table is full.
void CallTally::add(std::string_view call, int64_t bucketStart)
{
    ++added;
    const auto bucket = static_cast<int32_t>(bucketStart / ChannelStatistics::BucketSeconds);
    // Nodes are moved, not made again: a full table takes each new call without an allocation.
    decltype(ranks)::node_type rank;
    auto found = calls.find(call);
    if (found == calls.end()) {
        if (calls.size() >= MaxCalls) {
            // The rank comes out first because its pointer is what leads to the call to drop. The
            // call's node is then renamed and emptied; its key stays at the same address, so the
            // pointer put in the new rank is good.
            rank = ranks.extract(ranks.begin());
            auto gone = calls.extract(*std::get<2>(rank.value()));
            gone.key() = call;
            gone.mapped().counts.clear();
            gone.mapped().total = 0;
            found = calls.insert(std::move(gone)).position;
        } else {
            found = calls.emplace(call, Call{}).first;
        }
    } else {
        // Must come before the total and last change, as the rank can only be found by the values
        // it was stored with. A call with total 3, last heard at add 40 and now heard at add 57,
        // goes from {3, 40} to {4, 57}.
        rank = ranks.extract({found->second.total, found->second.last, &found->first});
    }
    Call& c = found->second;
    // Nearly always the newest bucket; a log read back may go to an earlier one.
    auto in = std::find_if(c.counts.rbegin(), c.counts.rend(), [&](const InBucket& b) { return b.bucket == bucket; });
    // A bucket not seen yet is appended wherever it belongs in time, so counts need not be in time
    // order; forgetBefore and top look at every entry for that reason.
    if (in == c.counts.rend()) {
        c.counts.push_back({bucket, 0});
        in = c.counts.rbegin();
    }
    ++in->n;
    ++c.total;
    c.last = added;
    // Only a new call in a table with room has no rank node to reuse.
    if (rank.empty()) {
        ranks.emplace(c.total, c.last, &found->first);
    } else {
        rank.value() = Rank{c.total, c.last, &found->first};
        ranks.insert(std::move(rank));
    }
}

void CallTally::rankAll()
{
    // Made anew as a whole because forgetBefore changes totals and erases calls without touching
    // ranks; until this runs, ranks may hold old totals and pointers to keys that are gone.
    ranks.clear();
    for (const auto& [call, c] : calls)
        ranks.emplace(c.total, c.last, &call);
}

void CallTally::forgetBefore(int64_t bucketStart)
{
    const auto first = static_cast<int32_t>(bucketStart / ChannelStatistics::BucketSeconds);
    for (auto at = calls.begin(); at != calls.end();) {
        Call& c = at->second;
        // The total is lowered as each entry goes, so it stays the sum of the counts that remain.
        // A call left with no entries is erased, which makes room for others.
        std::erase_if(c.counts, [&](const InBucket& b) {
            if (b.bucket >= first)
                return false;
            c.total -= b.n;
            return true;
        });
        at = c.counts.empty() ? calls.erase(at) : std::next(at);
    }
    rankAll();
}

CallCounts CallTally::top(int64_t first, int64_t last, size_t count) const
{
    // Both ends are included, and both are bucket starts. The sum is taken from the single buckets
    // since a call's total covers everything kept, not just the span asked for.
    const auto from = static_cast<int32_t>(first / ChannelStatistics::BucketSeconds);
    const auto to = static_cast<int32_t>(last / ChannelStatistics::BucketSeconds);
    CallCounts counts;
    for (const auto& [call, c] : calls) {
        int n = 0;
        for (const InBucket& b : c.counts)
            if (b.bucket >= from && b.bucket <= to)
                n += b.n;
        if (n > 0)
            counts.emplace_back(call, n);
    }
    // Stable, so calls with equal counts stay in the table's own order from one request to the
    // next.
    std::ranges::stable_sort(counts, [](const auto& a, const auto& b) { return a.second > b.second; });
    if (counts.size() > count)
        counts.resize(count);
    return counts;
}

void Tally::add(const Tally& other)
{
    heard += other.heard;
    repeated += other.repeated;
    notRepeated += other.notRepeated;
    beacons += other.beacons;
    messages += other.messages;
    heardMs += other.heardMs;
    sentMs += other.sentMs;
    // A reason not met before starts at 0 when first indexed, so tallies with different reasons
    // can be added.
    for (const auto& [reason, n] : other.reasons)
        reasons[reason] += n;
    gatedUp += other.gatedUp;
    gatedDown += other.gatedDown;
    for (const auto& [reason, n] : other.notUp)
        notUp[reason] += n;
    for (const auto& [reason, n] : other.notDown)
        notDown[reason] += n;
}

std::string reasonOf(const std::string& message)
{
    // These messages go on to name a station, and would otherwise make a reason of their own for
    // each one. The refused commands have to be matched before the general "Digi Command" test
    // below, which would swallow them.
    for (const char* grouped : {"Ignored Digi from ", "Digi Command - Refused from "})
        if (message.starts_with(grouped))
            return grouped + std::string("…");
    // A digi-to-digi message is never repeated: it is taken, whatever it says.
    if (message.empty() || message.starts_with("Digi Command"))
        return "Digi Command";
    return message;
}

double airtimePercent(double ms, int64_t spanSeconds)
{
    // Milliseconds over 1000 × span, times 100, comes to ms / (10 × span): 18000 ms in 600 s is 3
    // percent. An empty or negative span gives 0 instead of a division by zero.
    return spanSeconds > 0 ? ms / (10.0 * static_cast<double>(spanSeconds)) : 0;
}

int ChannelStatistics::baudOf(int port) const
{
    // Ports count from 1 and the table from 0. The range is tested before the table is read, so
    // port 0, a port beyond the table and a rate that is not set all get DefaultBaud.
    const bool known = port >= 1 && port <= TableSize && settings.PortBaud[static_cast<size_t>(port - 1)] > 0;
    return known ? settings.PortBaud[static_cast<size_t>(port - 1)] : DefaultBaud;
}

ChannelStatistics::Bucket& ChannelStatistics::bucketOf(int64_t utcSeconds, int port)
{
    const int64_t start = bucketStart(utcSeconds);
    // Time only moves forward here: an earlier time finds or makes its bucket without dropping
    // anything. When a new bucket begins, the old ones leave kept and both call tables at the same
    // edge, so that totals and top lists cover the same time.
    if (start > newest) {
        newest = start;
        std::erase_if(kept, [&](const auto& entry) { return entry.first.first <= newest - KeptSeconds; });
        for (CallTally* calls : {&heardFrom, &heardThrough})
            calls->forgetBefore(newest - KeptSeconds + BucketSeconds);
    }
    return kept[{start, port}];
}

void ChannelStatistics::count(const Heard& frame, int64_t utcSeconds, bool counted)
{
    // A frame from before the kept time is refused, as bucketOf would make a bucket for it that is
    // already out of date. INT64_MIN means that nothing has been counted yet; it is tested first
    // because subtracting from it would overflow.
    if (newest != INT64_MIN && bucketStart(utcSeconds) <= newest - KeptSeconds)
        return;
    Tally t;
    t.heard = 1;
    const int baud = baudOf(frame.port);
    t.heardMs = airtimeMs(frame.From, frame.To, frame.Via, frame.Data, baud);
    // The repeat goes out with TxVia, not with the path heard, so its airtime is worked out
    // separately and can differ from heardMs.
    if (frame.repeated) {
        t.repeated = 1;
        t.sentMs = airtimeMs(frame.From, frame.To, frame.TxVia, frame.Data, baud);
    } else {
        t.notRepeated = 1;
        t.reasons[std::string(frame.reason)] = 1;
    }
    bucketOf(utcSeconds, frame.port).tally.add(t);
    const int64_t start = bucketStart(utcSeconds);
    heardFrom.add(frame.From, start);
    if (const std::string_view through = throughOf(frame.Via); !through.empty())
        heardThrough.add(through, start);
    // Frames read back from a log pass false, so live holds only what was counted as it happened.
    if (counted)
        live.add(t);
}

void ChannelStatistics::countRouted(const Heard& frame, int64_t utcSeconds, bool counted)
{
    if (newest != INT64_MIN && bucketStart(utcSeconds) <= newest - KeptSeconds)
        return;
    // The outcome on a further port only. Neither heard, heardMs nor the call tables are touched,
    // since count has already entered the frame for the port that heard it.
    Tally t;
    if (frame.repeated) {
        t.repeated = 1;
        t.sentMs = airtimeMs(frame.From, frame.To, frame.TxVia, frame.Data, baudOf(frame.port));
    } else {
        t.notRepeated = 1;
        t.reasons[std::string(frame.reason)] = 1;
    }
    bucketOf(utcSeconds, frame.port).tally.add(t);
    if (counted)
        live.add(t);
}

void ChannelStatistics::record(const FrameReport& report, int64_t utcSeconds)
{
    // A held repeat was counted as repeated when it was heard, as its log record counts it;
    // a command sent was counted as it left, by the sender.
    if (report.isHeldRepeat() || report.isCommandSent())
        return;
    const Packet& p = report.packet;
    count({p.From, p.To, p.Via, p.Data, p.TxVia, report.port, report.repeated,
           report.repeated ? std::string() : reasonOf(p.Message)},
          utcSeconds, true);
    // A frame repeated on its own port and on two further ones thus counts as heard once and
    // repeated three times, each repeat under the port it left by.
    for (const FrameReport::Routed& r : report.further)
        countRouted({p.From, p.To, p.Via, p.Data, r.TxVia, r.port, r.repeated,
                     r.repeated ? std::string() : reasonOf(r.Message)},
                    utcSeconds, true);
}

void ChannelStatistics::sent(Sent kind, const std::string& From, const std::string& To, const std::string& Via,
                             const std::string& Data, int port, int64_t utcSeconds)
{
    countSent(kind, From, To, Via, Data, port, utcSeconds, true);
}

void ChannelStatistics::igate(IGateCount kind, const std::string& why, int64_t utcSeconds)
{
    countIGate(kind, why, utcSeconds, true);
}

void ChannelStatistics::countIGate(IGateCount kind, const std::string& why, int64_t utcSeconds, bool counted)
{
    if (newest != INT64_MIN && bucketStart(utcSeconds) <= newest - KeptSeconds)
        return;
    Tally t;
    // One event sets one counter; why is read only for the two refusals, where it becomes the key.
    switch (kind) {
    case IGateCount::Up: t.gatedUp = 1; break;
    case IGateCount::Down: t.gatedDown = 1; break;
    case IGateCount::NotUp: t.notUp[why] = 1; break;
    case IGateCount::NotDown: t.notDown[why] = 1; break;
    }
    // APRS-IS is no radio port: the IGate's counts have a bucket of their own, port 0.
    bucketOf(utcSeconds, 0).tally.add(t);
    if (counted)
        live.add(t);
}

void ChannelStatistics::countSent(Sent kind, const std::string& From, const std::string& To, const std::string& Via,
                                  const std::string& Data, int port, int64_t utcSeconds, bool counted)
{
    // The station's own frames add to sentMs and to beacons or messages, but not to heard or the
    // call tables.
    Tally t;
    (kind == Sent::Beacon ? t.beacons : t.messages) = 1;
    t.sentMs = airtimeMs(From, To, Via, Data, baudOf(port));
    bucketOf(utcSeconds, port).tally.add(t);
    if (counted)
        live.add(t);
}

void ChannelStatistics::readLog(QIODevice& log, const QDate& date)
{
    std::string first, second;
    bool paired = false; // first holds a line that may begin a record
    std::optional<DailyLogRecord> heard; // the last frame record, which a route's outcome rows follow
    const auto secondsAt = [&date](const std::string& time) {
        return QDateTime(date, QTime::fromString(QString::fromStdString(time), QStringLiteral("HH:mm:ss")))
            .toSecsSinceEpoch();
    };
    // A record spans two lines, so the loop holds one line back in first and tries it with the
    // next. If the two do not fit, it moves on by one line: with a stray line J before a record
    // R1, R2, the pair J, R1 fails, R1 moves into first, and R1, R2 is read. One bad line
    // therefore does not put the rest out of step.
    while (nextLine(log, second)) {
        // Tried before an ordinary record, and only once a frame has been read, because the route
        // rows carry neither the frame's addresses nor its time; these come from heard.
        if (paired && heard) {
            if (const std::optional<DailyLogRoute> route = readDailyLogRoute(first, second)) {
                // A second column that is filled marks a repeat, and the first then holds its
                // path; when it is empty, the first holds the reason for not repeating.
                const bool repeated = !route->out2.empty();
                countRouted({heard->From, heard->To, heard->Via, heard->Data,
                             repeated ? repeatPath(route->out1) : std::string(), route->to, repeated,
                             repeated ? std::string() : reasonOf(route->out1)},
                            secondsAt(heard->time), false);
                paired = false;
                continue;
            }
        }
        std::optional<DailyLogRecord> record =
            paired ? readDailyLogRecord(first, second) : std::optional<DailyLogRecord>();
        // After a record the next line starts a new pair; after a failure, or on the very first
        // line, the line just read is kept as first.
        paired = !record;
        if (!record) {
            first.swap(second);
            continue;
        }
        heard = record;
        const int64_t when = secondsAt(record->time);
        if (isCommandSentRow(record->out1)) { // the one sent frame a daily log holds
            countSent(Sent::Message, record->From, record->To, record->Via, record->Data, record->Port, when, false);
            continue;
        }
        const bool repeated = !record->out2.empty();
        count({record->From, record->To, record->Via, record->Data, repeated ? repeatPath(record->out1) : std::string(),
               record->Port, repeated, repeated ? std::string() : reasonOf(record->out1)},
              when, false);
    }
}

void ChannelStatistics::readIGateLog(QIODevice& log, const QDate& date)
{
    std::string line;
    // Lines that do not read as an entry are passed over. An entry has only a time of day, so the
    // date must come from the log's name.
    while (nextLine(log, line))
        if (const std::optional<IGateLogEntry> entry = readIGateLogLine(line))
            countIGate(entry->kind, entry->why, QDateTime(date, entry->time).toSecsSinceEpoch(), false);
}

void ChannelStatistics::rebuild(const QString& dataDir, const QDateTime& now)
{
    kept.clear();
    heardFrom.clear();
    heardThrough.clear();
    // Set before any log is read, so that rows from before the kept time are refused from the
    // start. Reading yesterday's log without it would let its own times decide what is kept. live
    // is left as it is.
    newest = bucketStart(now.toSecsSinceEpoch());
    const QDir folder(dataDir);
    for (const QDate& day : {now.date().addDays(-1), now.date()}) {
        // A log that cannot be read counts nothing: the counters are a view, not a record.
        QFile log(folder.filePath(day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt")));
        if (log.open(QIODevice::ReadOnly))
            readLog(log, day);
        QFile igateLog(folder.filePath(igateLogName(day)));
        if (igateLog.open(QIODevice::ReadOnly))
            readIGateLog(igateLog, day);
    }
}

template <class Visit>
void ChannelStatistics::inSpan(int64_t now, int64_t spanSeconds, Visit visit) const
{
    // The span ends with the bucket that holds now, and that bucket counts as one of it. If
    // buckets were 600 s, a span of 3600 ending in bucket 7200 would start at 4200 and take in six
    // starts.
    const int64_t last = bucketStart(now);
    const int64_t first = last - spanSeconds + BucketSeconds;
    // Keys are ordered by start, then port, so INT_MIN puts the search before every port of the
    // first bucket, the IGate's port 0 among them.
    for (auto at = kept.lower_bound({first, INT_MIN}); at != kept.end() && at->first.first <= last; ++at)
        visit(at->first.first, at->second);
}

std::vector<ChannelStatistics::Slot> ChannelStatistics::series(int64_t now, int64_t spanSeconds) const
{
    std::vector<Slot> rows;
    // Must match the first start that inSpan uses, as the row index below is counted from it. Rows
    // are made for all starts beforehand, so a quiet time shows as an empty row, not a gap. All
    // ports of one start add up in the same row.
    const int64_t first = bucketStart(now) - spanSeconds + BucketSeconds;
    for (int64_t start = first; start <= bucketStart(now); start += BucketSeconds)
        rows.push_back({start, {}});
    inSpan(now, spanSeconds, [&](int64_t start, const Bucket& bucket) {
        rows[static_cast<size_t>((start - first) / BucketSeconds)].tally.add(bucket.tally);
    });
    return rows;
}

Tally ChannelStatistics::total(int64_t now, int64_t spanSeconds) const
{
    Tally sum;
    inSpan(now, spanSeconds, [&](int64_t, const Bucket& bucket) { sum.add(bucket.tally); });
    return sum;
}

CallCounts ChannelStatistics::top(int64_t now, int64_t spanSeconds, size_t count, const CallTally& calls) const
{
    // The same span as inSpan's, so the lists agree with the series and totals shown for it.
    const int64_t last = bucketStart(now);
    return calls.top(last - spanSeconds + BucketSeconds, last, count);
}

CallCounts ChannelStatistics::topSources(int64_t now, int64_t spanSeconds, size_t count) const
{
    return top(now, spanSeconds, count, heardFrom);
}

CallCounts ChannelStatistics::topDigis(int64_t now, int64_t spanSeconds, size_t count) const
{
    // Frames heard directly, or through aliases alone, are in no entry here, so these counts can
    // add up to less than the frames heard.
    return top(now, spanSeconds, count, heardThrough);
}

} // namespace kestrin
