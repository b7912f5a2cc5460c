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
    struct Bucket {
        double tokens = 0;
        QDateTime updated;
    };
    static double refilled(const Bucket& bucket, int perMinute, const QDateTime& now);
    bool makeRoom(int perMinute, const QDateTime& now); // false: every bucket is spent

    std::unordered_map<std::string, Bucket> buckets;
};

} // namespace kestrin
