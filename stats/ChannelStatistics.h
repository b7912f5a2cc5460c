// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <QDateTime>
#include <QString>

class QIODevice;

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kestrin {

struct DailyLogRecord;
struct FrameReport;

// What the channel did in a span of time.
struct Tally {
    int heard = 0;
    int repeated = 0;
    int notRepeated = 0;
    int beacons = 0;  // APRS position and telemetry beacons
    int messages = 0; // digi-to-digi messages
    double heardMs = 0; // estimated airtime
    double sentMs = 0;
    std::map<std::string, int> reasons; // why frames were not repeated
    int gatedUp = 0;   // the IGate: frames heard that went up to APRS-IS
    int gatedDown = 0; // packets from APRS-IS that went on the air
    std::map<std::string, int> notUp, notDown; // why the others did not

    void add(const Tally& other);
    bool operator==(const Tally&) const = default;
};

// What the IGate did with a packet: a frame heard went up to APRS-IS or not, a
// packet from APRS-IS went on the air or not.
enum class IGateCount { Up, NotUp, Down, NotDown };

// The reason a frame was not repeated, as the counters group it: the outcome
// text, with the calls in it taken out ("Ignored Digi from …").
std::string reasonOf(const std::string& message);

// The percent of the span the airtime filled.
double airtimePercent(double ms, int64_t spanSeconds);

using CallCounts = std::vector<std::pair<std::string, int>>; // most first, then by call

// Frames per call in each ten-minute bucket, in one table over the kept hours, for at
// most MaxCalls calls: past that, the call counted least, and of those the one counted
// longest ago, makes room. The calls a ranking shows are the ones counted most, and they stay.
class CallTally {
public:
    static constexpr size_t MaxCalls = 1024;

    void add(std::string_view call, int64_t bucketStart);
    // Forgets the counts of the buckets before the one given, and the calls left with none.
    void forgetBefore(int64_t bucketStart);
    CallTally() = default;
    CallTally(const CallTally&) = delete; // the ranks point into the calls
    CallTally& operator=(const CallTally&) = delete;

    void clear()
    {
        ranks.clear();
        calls.clear();
        added = 0;
    }
    size_t size() const { return calls.size(); }
    // The calls counted in the buckets from first to last, most first, then by call.
    CallCounts top(int64_t first, int64_t last, size_t count) const;

private:
    struct InBucket {
        int32_t bucket; // its start in buckets since the epoch
        int32_t n;
    };
    struct Call {
        std::vector<InBucket> counts;
        int total = 0;
        uint64_t last = 0; // when last counted, in calls added
    };
    using Rank = std::tuple<int, uint64_t, const std::string*>; // total, last, call: the first makes room
    void rankAll();

    std::map<std::string, Call, std::less<>> calls;
    std::set<Rank> ranks; // the calls by what they count, so that the one to go is found at once
    uint64_t added = 0;
};

// The channel's counters, per port in ten-minute buckets for the last 48
// hours, fed by the frame reports and the station's own sends, and rebuilt
// from the daily logs at start. Times are UTC seconds.
class ChannelStatistics {
public:
    static constexpr int64_t BucketSeconds = 600;
    static constexpr int64_t KeptSeconds = 48 * 3600;
    static constexpr int64_t DaySeconds = 24 * 3600;

    enum class Sent { Beacon, Message };

    struct Bucket {
        Tally tally;
        bool operator==(const Bucket&) const = default;
    };
    using Key = std::pair<int64_t, int>; // bucket start, port
    struct Slot {
        int64_t start;
        Tally tally; // all ports
    };

    // The bit rates are read at each frame from the settings' PortBaud.
    explicit ChannelStatistics(const DigiSettings& settings) : settings(settings) {}

    void record(const FrameReport& report, int64_t utcSeconds);
    void sent(Sent kind, const std::string& From, const std::string& To, const std::string& Via,
              const std::string& Data, int port, int64_t utcSeconds);

    // why: the reason of NotUp and NotDown.
    void igate(IGateCount kind, const std::string& why, int64_t utcSeconds);

    // Forgets everything, then reads the daily logs and the IGate's logs of now's day and the day
    // before from the folder.
    void rebuild(const QString& dataDir, const QDateTime& now);
    // One log file's records, dated, read a line at a time: a log of any size costs a line's memory.
    void readLog(QIODevice& log, const QDate& date);
    // The same, of an IGate log.
    void readIGateLog(QIODevice& log, const QDate& date);

    // The buckets ending with the one now is in, oldest first, every port summed, empty ones too.
    std::vector<Slot> series(int64_t now, int64_t spanSeconds) const;
    Tally total(int64_t now, int64_t spanSeconds) const;
    CallCounts topSources(int64_t now, int64_t spanSeconds, size_t count) const;
    CallCounts topDigis(int64_t now, int64_t spanSeconds, size_t count) const;

    // Everything counted live since the start, never pruned: a reader keeps its
    // own last reading and takes the difference.
    const Tally& running() const { return live; }
    const std::map<Key, Bucket>& buckets() const { return kept; }
    const CallTally& sources() const { return heardFrom; }
    const CallTally& digis() const { return heardThrough; }

private:
    // Views of the report's or the log record's texts, for the time of one count.
    struct Heard {
        std::string_view From, To, Via, Data, TxVia; // TxVia: the repeat's path
        int port = 0;
        bool repeated = false;
        std::string_view reason;
    };
    void count(const Heard& frame, int64_t utcSeconds, bool counted);
    void countIGate(IGateCount kind, const std::string& why, int64_t utcSeconds, bool counted);
    // A route's outcome on another port (frame.port): counted there as repeated or not, though not heard there.
    void countRouted(const Heard& frame, int64_t utcSeconds, bool counted);
    void countSent(Sent kind, const std::string& From, const std::string& To, const std::string& Via,
                   const std::string& Data, int port, int64_t utcSeconds, bool counted);
    Bucket& bucketOf(int64_t utcSeconds, int port);
    int baudOf(int port) const;
    CallCounts top(int64_t now, int64_t spanSeconds, size_t count, const CallTally& calls) const;
    template <class Visit>
    void inSpan(int64_t now, int64_t spanSeconds, Visit visit) const;

    const DigiSettings& settings;
    std::map<Key, Bucket> kept;
    CallTally heardFrom;
    CallTally heardThrough; // the digipeaters frames were heard through
    Tally live;
    int64_t newest = INT64_MIN; // the latest bucket start: older ones are pruned from it
};

} // namespace kestrin
