// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RateLimit.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

const QDateTime start(QDate(2026, 12, 21), QTime(12, 0, 0));

TEST(RateLimit, RefillsEvenlyAndNeverAboveTheLimit)
{
    RateLimit limit;
    int left = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.bTake("STNA", 3, start, left));
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(limit.bTake("STNA", 3, start.addSecs(19), left));
    EXPECT_TRUE(limit.bTake("STNA", 3, start.addSecs(20), left));
    // An hour of quiet fills the bucket to 3, not more.
    const QDateTime later = start.addSecs(3600);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.bTake("STNA", 3, later, left));
    EXPECT_FALSE(limit.bTake("STNA", 3, later, left));
}

TEST(RateLimit, ClockSetBackRefillsNothing)
{
    RateLimit limit;
    int left = 0;
    EXPECT_TRUE(limit.bTake("STNA", 1, start, left));
    EXPECT_FALSE(limit.bTake("STNA", 1, start.addSecs(-3600), left));
    EXPECT_TRUE(limit.bTake("STNA", 1, start.addSecs(-3600 + 60), left));
}

TEST(RateLimit, TableStaysBounded)
{
    RateLimit limit;
    int left = 0;
    // Busy sources, every bucket spent: the newcomers past the cap are refused, not kept.
    for (size_t i = 0; i < RateLimit::MaxSources + 10; ++i)
        limit.bTake("BUSY" + std::to_string(i), 1, start.addMSecs(static_cast<qint64>(i)), left);
    EXPECT_EQ(limit.size(), RateLimit::MaxSources);
    EXPECT_FALSE(limit.bTake("BUSY" + std::to_string(RateLimit::MaxSources + 9), 1, start.addSecs(1), left));

    // A minute on, every bucket is full again: all are dropped at once.
    EXPECT_TRUE(limit.bTake("NEW", 1, start.addSecs(120), left));
    EXPECT_EQ(limit.size(), 1u);
}

// Sources that arrive after a spent one, each spending one of its tokens a
// millisecond apart, and whether the spent source is still refused a second on.
struct CrowdCase {
    int perMinute;
    size_t others;
};

class Crowd : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(Crowd, NeverHandsASpentSourceAFreshBucket)
{
    const auto [perMinute, others] = GetParam();
    RateLimit limit;
    int left = 0;
    for (int i = 0; i < perMinute; ++i)
        ASSERT_TRUE(limit.bTake("SPENT", perMinute, start, left));
    for (size_t i = 0; i < others; ++i)
        limit.bTake("OTHER" + std::to_string(i), perMinute, start.addMSecs(static_cast<qint64>(i)), left);
    EXPECT_LE(limit.size(), RateLimit::MaxSources);
    EXPECT_FALSE(limit.bTake("SPENT", perMinute, start.addSecs(2), left));
    // Its refill time on, it has its tokens back as any source does.
    EXPECT_TRUE(limit.bTake("SPENT", perMinute, start.addSecs(61), left));
}

INSTANTIATE_TEST_SUITE_P(Evictions, Crowd,
                         ::testing::Values(CrowdCase{2, 1100}, CrowdCase{5, 1100}, CrowdCase{1, 1100},
                                           CrowdCase{2, 3 * RateLimit::MaxSources}));

TEST(RateLimit, WhileEveryBucketIsSpentANewSourceIsRefusedUntilOneRefills)
{
    RateLimit limit;
    int left = 0;
    for (size_t i = 0; i < RateLimit::MaxSources; ++i)
        ASSERT_TRUE(limit.bTake("BUSY" + std::to_string(i), 1, start, left));
    EXPECT_FALSE(limit.bTake("NEW", 1, start.addSecs(30), left));
    EXPECT_EQ(limit.size(), RateLimit::MaxSources);
    EXPECT_TRUE(limit.bTake("NEW", 1, start.addSecs(60), left));
}

} // namespace
