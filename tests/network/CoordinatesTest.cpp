// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/Coordinates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrin;

// Checks the position arithmetic with fixed texts and numbers: reading a dotted position into
// signed minutes, splitting a pair, finding distance and bearing, and changing between compact and
// dotted forms. The tables feed a parameterised test one row at a time, and the plain tests cover
// the edges. No state is shared, so the tests can run in any order.
struct ConvertCase {
    std::string text;
    float minutes;
};

class ConvertPosCases : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertPosCases, ReadsSignedMinutes)
{
    EXPECT_FLOAT_EQ(sConvertPos(GetParam().text), GetParam().minutes) << GetParam().text;
}

// A position is worth degrees * 60 + minutes + hundredths / 100, negative for S and W: 0.05.50E is
// 0 + 5 + 0.50 = 5.5. Without an upper-case hemisphere letter, or without digits, the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertPosCases,
    ::testing::Values(ConvertCase{"51.30.00N", 3090}, ConvertCase{"000.10.00W", -10}, ConvertCase{"51N", 3060},
                      ConvertCase{"51.3S", -3063},        // minutes after the dot, not tenths of a degree
                      ConvertCase{"5130.00N", 307800},    // compact text read as dotted: whole degrees
                      ConvertCase{"0.05.50E", 5.5f}, ConvertCase{"", 0}, ConvertCase{"51.30.00", 0},
                      ConvertCase{"51.30.00n", 0},        // hemisphere letters are upper case
                      ConvertCase{"AB.CDN", 0}, ConvertCase{"N", 0}));

// The latitude goes to y and the longitude to x, whichever comes first, and blanks around them are
// ignored. On failure both outputs keep what the caller had, hence the 7 and 8.
TEST(CalcIntPos, TakesEitherOrderAndFailsWithoutComma)
{
    for (const std::string pair : {"51.30.00N,000.10.00W", " 000.10.00W , 51.30.00N "}) {
        float x = 1, y = 1;
        ASSERT_TRUE(CalcIntPos(pair, x, y)) << pair;
        EXPECT_FLOAT_EQ(x, -10) << pair;
        EXPECT_FLOAT_EQ(y, 3090) << pair;
    }
    float x = 7, y = 8;
    EXPECT_FALSE(CalcIntPos("51.30.00N 000.10.00W", x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

// Two E/W texts hold no latitude to recognise, so the first becomes x (1 * 60) and the second y
// (-2 * 60).
TEST(CalcIntPos, WithoutLatitudeLetterTakesTheGivenOrder)
{
    float x = 0, y = 0;
    ASSERT_TRUE(ExtractPos("001.00.00E,002.00.00W", x, y));
    EXPECT_FLOAT_EQ(x, 60);
    EXPECT_FLOAT_EQ(y, -120);
}

struct DistanceCase {
    std::string lat, lon; // compact
    int km, degrees;      // whole-number parts
};

class DistanceCases : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceCases, FromStation)
{
    DigiSettings station;
    station.Latitude = "51.30.00N";
    station.Longitude = "000.10.00W";
    const DistanceAndBearing result = CalcDistToStation(station, GetParam().lat, GetParam().lon);
    // The casts cut off the fraction: half a degree of latitude is about 55.6 km and is listed as
    // 55.
    EXPECT_EQ(static_cast<int>(result.distance), GetParam().km);
    EXPECT_EQ(static_cast<int>(result.bearing), GetParam().degrees);
}

INSTANTIATE_TEST_SUITE_P(Table, DistanceCases,
                         ::testing::Values(DistanceCase{"5200.00N", "00010.00W", 55, 0},
                                           DistanceCase{"5130.00N", "00110.00W", 69, 270},
                                           DistanceCase{"5030.00N", "00110.00E", 145, 139},
                                           DistanceCase{"5100.00N", "00040.00W", 65, 212},
                                           DistanceCase{"5200.00N", "00050.00E", 88, 50}));

// The bearing is left as it was when the distance is 0, since coinciding points have no direction.
TEST(CalculateDistAndBearing, IdenticalPointsLeaveTheBearing)
{
    float bearing = 123.5f;
    EXPECT_EQ(CalculateDistAndBearing(51.5, -0.1667, 51.5, -0.1667, bearing), 0);
    EXPECT_EQ(bearing, 123.5f);
}

TEST(CalculateDistAndBearing, FollowsTheGreatCircle)
{
    float bearing = -1;
    CalculateDistAndBearing(51.5, -0.5, 50.5, -0.5, bearing);
    EXPECT_FLOAT_EQ(bearing, 180);
    // The great circle between two points on one northern parallel starts slightly north of west,
    // at about 270.4 degrees here.
    CalculateDistAndBearing(51.5, 0, 51.5, -1, bearing);
    EXPECT_GT(bearing, 270);
    EXPECT_LT(bearing, 271);
}

TEST(CalculateDistAndBearing, VeryClosePointsGiveAFiniteDistance)
{
    // For some of these points the cosine of the central angle rounds to just above 1.
    for (const double step : {1e-7, 1e-8}) {
        for (int i = 0; i < 2000; ++i) {
            const double lat = 51.0 + i * 0.001;
            float bearing = 0;
            const float km = CalculateDistAndBearing(lat, -0.1667, lat + step, -0.1667 + step, bearing);
            ASSERT_TRUE(std::isfinite(km) && km < 0.1f) << lat << " " << step << " " << km;
            ASSERT_TRUE(std::isfinite(bearing)) << lat << " " << step;
        }
    }
}

struct FormCase {
    std::string compact, dotted;
    std::size_t degreeDigits;
};

class PositionForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(PositionForms, ConvertBothWays)
{
    EXPECT_EQ(compactToDotted(GetParam().compact, GetParam().degreeDigits), GetParam().dotted);
    EXPECT_EQ(dottedToCompact(GetParam().dotted, GetParam().degreeDigits), GetParam().compact);
}

INSTANTIATE_TEST_SUITE_P(Table, PositionForms,
                         ::testing::Values(FormCase{"5130.00N", "51.30.00N", LatDegreeDigits},
                                           FormCase{"00010.00W", "000.10.00W", LonDegreeDigits}));

// A dot is added even to a text that is too short, but removed only where it stands right behind
// the degree digits: the third character of 5.30.00N is 3, so that text stays.
TEST(PositionForms, ShortOrOddTextsAreTakenAsTheyCome)
{
    EXPECT_EQ(compactToDotted("5", LatDegreeDigits), "5.");
    EXPECT_EQ(compactToDotted("", LonDegreeDigits), ".");
    EXPECT_EQ(dottedToCompact("5.30.00N", LatDegreeDigits), "5.30.00N");
    EXPECT_EQ(dottedToCompact("51", LatDegreeDigits), "51");
}
