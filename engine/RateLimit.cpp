// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RateLimit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrin {

// Limits how often a source is repeated, with no timer behind it: a bucket's tokens are worked out
// from the time passed whenever they are needed. bTake stores that figure with its time, while the
// sweeps and the eviction only compare it and leave the kept buckets as they are. With perMinute
// 6, a bucket of 2 tokens left for 10000 ms holds 2 + 10000 * 6 / 60000 = 3.
double RateLimit::refilled(const Bucket& bucket, int perMinute, qint64 nowMs)
{
    // A clock set back refills nothing.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.updatedMs);
    return std::min<double>(perMinute, bucket.tokens + static_cast<double>(elapsed) * perMinute / 60000.0);
}

void RateLimit::dropFull(int perMinute, qint64 nowMs)
{
    std::erase_if(buckets, [&](const auto& item) { return refilled(item.second, perMinute, nowMs) >= perMinute; });
}

bool RateLimit::makeRoom(int perMinute, qint64 nowMs)
{
    dropFull(perMinute, nowMs);
    if (buckets.size() < MaxSources)
        return true;
    const auto fullest = std::max_element(buckets.begin(), buckets.end(), [&](const auto& a, const auto& b) {
        return refilled(a.second, perMinute, nowMs) < refilled(b.second, perMinute, nowMs);
    });
    // The fullest bucket stands for all: if it cannot pay for one repeat, none can.
    if (refilled(fullest->second, perMinute, nowMs) < 1)
        return false;
    buckets.erase(fullest);
    return true;
}

bool RateLimit::bTake(const std::string& source, int perMinute, const QDateTime& now, int& left)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (std::llabs(nowMs - sweptMs) >= SweepMs) { // a clock set back does not stop the sweeps
        sweptMs = nowMs;
        dropFull(perMinute, nowMs);
    }
    auto found = buckets.find(source);
    if (found == buckets.end()) {
        if (buckets.size() >= MaxSources && !makeRoom(perMinute, nowMs)) {
            left = 0;
            return false;
        }
        found = buckets.emplace(source, Bucket{static_cast<double>(perMinute), nowMs}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = refilled(bucket, perMinute, nowMs);
    // Stamped on a refusal too: the elapsed time is already in the tokens and would be credited
    // twice.
    bucket.updatedMs = nowMs;
    const bool allowed = bucket.tokens >= 1;
    if (allowed)
        bucket.tokens -= 1;
    left = static_cast<int>(std::floor(bucket.tokens));
    return allowed;
}

} // namespace kestrin
