// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace kestrin {

// A token bucket per source callsign: perMinute repeats at once, refilled
// evenly over each minute. When the table fills up, the idle sources (full
// again) go first, then the one closest to full. A spent bucket is never
// dropped, since its source would come back to a full one: while every
// bucket is spent, a new source is refused until one has refilled.
class RateLimit {
public:
    static constexpr std::size_t MaxSources = 1024;

    // True when the source may be repeated now, which spends one token.
    // left: the whole tokens the source has after this frame.
    bool bTake(const std::string& source, int perMinute, const QDateTime& now, int& left);

    std::size_t size() const { return buckets.size(); }

private:
    // Times are milliseconds since the epoch: a scan of the table compares a thousand of them, and a
    // local QDateTime would consult the time zone for each.
    struct Bucket {
        double tokens = 0;
        qint64 updatedMs = 0;
    };
    static double refilled(const Bucket& bucket, int perMinute, qint64 nowMs);
    bool makeRoom(int perMinute, qint64 nowMs); // false: every bucket is spent
    void dropFull(int perMinute, qint64 nowMs);

    // A bucket full again is what a new source gets, so it can go without changing a decision. Once a
    // minute the full ones go, so that the table holds the last minute's sources, not every one ever heard.
    static constexpr qint64 SweepMs = 60000;
    qint64 sweptMs = 0;

    std::unordered_map<std::string, Bucket> buckets;
};

} // namespace kestrin
