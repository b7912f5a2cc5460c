// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

double RateLimit::refilled(const Bucket& bucket, int perMinute, const QDateTime& now)
{
    // A clock set back refills nothing.
    const qint64 elapsed = std::max<qint64>(0, bucket.updated.msecsTo(now));
    return std::min<double>(perMinute, bucket.tokens + static_cast<double>(elapsed) * perMinute / 60000.0);
}

bool RateLimit::makeRoom(int perMinute, const QDateTime& now)
{
    std::erase_if(buckets, [&](const auto& item) { return refilled(item.second, perMinute, now) >= perMinute; });
    if (buckets.size() < MaxSources)
        return true;
    const auto fullest = std::max_element(buckets.begin(), buckets.end(), [&](const auto& a, const auto& b) {
        return refilled(a.second, perMinute, now) < refilled(b.second, perMinute, now);
    });
    if (refilled(fullest->second, perMinute, now) < 1)
        return false;
    buckets.erase(fullest);
    return true;
}

bool RateLimit::bTake(const std::string& source, int perMinute, const QDateTime& now, int& left)
{
    auto found = buckets.find(source);
    if (found == buckets.end()) {
        if (buckets.size() >= MaxSources && !makeRoom(perMinute, now)) {
            left = 0;
            return false;
        }
        found = buckets.emplace(source, Bucket{static_cast<double>(perMinute), now}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = refilled(bucket, perMinute, now);
    bucket.updated = now;
    const bool allowed = bucket.tokens >= 1;
    if (allowed)
        bucket.tokens -= 1;
    left = static_cast<int>(std::floor(bucket.tokens));
    return allowed;
}

} // namespace kestrin
