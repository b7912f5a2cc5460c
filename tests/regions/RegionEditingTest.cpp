// SPDX-License-Identifier: GPL-3.0-or-later
#include "regions/RegionEditing.h"

#include "network/Coordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace kestrin;

namespace {

// Checks the table of map regions from the text of a position through to finding and deleting a
// region. Positions go in as minutes, x for longitude and y for latitude, with north and east
// positive; addRegion writes them as text and storedRegions turns that text back into minutes. A
// record with an empty RegionStartX is free and ends the part of the table in use, and the tests
// of adding, listing and deleting all lean on that marker. The last test places the station and
// its digipeaters in the same minutes.
struct FormatCase {
    double x, y;
    const char* text;
};

class FormatMapPosTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatMapPosTest, Writes)
{
    EXPECT_EQ(FormatMapPos(GetParam().x, GetParam().y), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatMapPosTest,
                         testing::Values(FormatCase{-10.5, 3090.25, "51.30.25N 0.10.50W"},
                                         FormatCase{5, 3080, "51.20.00N 0.05.00E"},
                                         FormatCase{0, 0, "0.00.00N 0.00.00E"},
                                         FormatCase{-0.004, -0.004, "0.00.00S 0.00.00W"},
                                         FormatCase{10799.5, -5400.125, "90.00.12S 179.59.50E"},
                                         FormatCase{-7.999, 3000, "50.00.00N 0.08.00W"},
                                         FormatCase{1e20, 0, ""},
                                         FormatCase{0, std::numeric_limits<double>::quiet_NaN(), ""}));

// Adding a half and cutting off would turn 2.5 into 3; here 2.5 goes down and 3.5 goes up, each to
// its even neighbour.
TEST(WholeMinutes, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(wholeMinutes(2.5), 2);
    EXPECT_EQ(wholeMinutes(3.5), 4);
    EXPECT_EQ(wholeMinutes(-2.5), -2);
    EXPECT_EQ(wholeMinutes(-2.6), -3);
    EXPECT_EQ(wholeMinutes(2.4), 2);
}

TEST(AddRegion, StoresInFirstFreeRecordAndReadsBack)
{
    RegionTable regions{};
    regions[0] = {"52.00.00N", "1.00.00W", "51.00.00N", "1.00.00E", false};
    // The field names run crosswise to the arguments: RegionStartX holds the latitude text, made
    // from 3090, and RegionStartY the longitude text, made from -20.
    ASSERT_TRUE(addRegion(regions, -20, 3090, 5.25, 3080));
    const RegionRecord stored{"51.30.00N", "0.20.00W", "51.20.00N", "0.05.25E", false};
    EXPECT_EQ(regions[1].RegionStartX, stored.RegionStartX);
    EXPECT_EQ(regions[1].RegionStartY, stored.RegionStartY);
    EXPECT_EQ(regions[1].RegionEndX, stored.RegionEndX);
    EXPECT_EQ(regions[1].RegionEndY, stored.RegionEndY);
    EXPECT_TRUE(regions[2].RegionStartX.empty());

    const auto corners = storedRegions(regions);
    ASSERT_EQ(corners.size(), 2u);
    // Reading back uncrosses the fields, so x1 is longitude again: 1.00.00W becomes -60 and
    // 52.00.00N becomes 52 * 60 = 3120.
    EXPECT_EQ(corners[0].x1, -60);
    EXPECT_EQ(corners[0].y1, 3120);
    EXPECT_EQ(corners[1].x1, -20);
    EXPECT_EQ(corners[1].y1, 3090);
    // The exact comparison holds because 5.25 has an exact binary form and survives the trip
    // through hundredths of a minute.
    EXPECT_EQ(corners[1].x2, 5.25f);
    EXPECT_EQ(corners[1].y2, 3080);
}

TEST(AddRegion, StoresNothingWhenFullOrUnwritable)
{
    RegionTable regions{};
    // Just one of the four values cannot be written, yet the end corner must stay empty too: a
    // half-filled record would count as in use.
    EXPECT_FALSE(addRegion(regions, 0, 1e20, 5, 5));
    EXPECT_TRUE(regions[0].RegionStartX.empty());
    EXPECT_TRUE(regions[0].RegionEndX.empty());

    for (RegionRecord& r : regions)
        r = {"51.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", false};
    const RegionTable full = regions;
    // The refused region would start at 51.30.00N, which differs from the 51.00.00N in each
    // record, so overwriting one would show in the comparison below.
    EXPECT_FALSE(addRegion(regions, -20, 3090, 5, 3080));
    for (int n = 0; n < TableSize; ++n)
        EXPECT_EQ(regions[n].RegionStartX, full[n].RegionStartX);
}

TEST(StoredRegions, StopAtTheFirstFreeRecord)
{
    RegionTable regions{};
    regions[0] = {"51.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", false};
    regions[2] = {"52.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", false};
    EXPECT_EQ(storedRegions(regions).size(), 1u);
}

struct RowsCase {
    const char* name;
    std::vector<RegionRecord> records; // from the table's start
    std::vector<std::string> rows;
};

class RegionRows : public testing::TestWithParam<RowsCase> {};

TEST_P(RegionRows, ShowEachRecordInUse)
{
    RegionTable regions{};
    // The copy does no bounds check, so a case may not list more records than the table holds.
    // Those it leaves out stay empty and therefore free.
    std::ranges::copy(GetParam().records, regions.begin());
    EXPECT_EQ(regionRows(regions), GetParam().rows);
}

// The enabled flag has no part in the rows: "Two" has one record with it set and one without, and
// both are listed. In "TextAsStored" the empty RegionStartY does not end the list, since a record
// counts as free by its RegionStartX alone.
INSTANTIATE_TEST_SUITE_P(
    Tables, RegionRows,
    testing::Values(
        RowsCase{"Empty", {}, {}},
        RowsCase{"Two",
                 {{"51.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", true},
                  {"52.30.00N", "1.20.00W", "52.00.00N", "1.00.00W", false}},
                 {"(51.00.00N,0.00.00E)-(50.00.00N,0.10.00E)", "(52.30.00N,1.20.00W)-(52.00.00N,1.00.00W)"}},
        // Rows stop where the records in use do, as the map draws them.
        RowsCase{"StopAtTheFirstFree",
                 {{"51.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", false},
                  {"", "0.00.00E", "50.00.00N", "0.10.00E", false},
                  {"52.00.00N", "0.00.00E", "50.00.00N", "0.10.00E", false}},
                 {"(51.00.00N,0.00.00E)-(50.00.00N,0.10.00E)"}},
        // A hand-edited corner is shown as the file holds it, bytes unchanged.
        RowsCase{"TextAsStored", {{"51\xB0N", "", "x", "0.10.00E", false}}, {"(51\xB0N,)-(x,0.10.00E)"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

RegionTable threeRegions()
{
    RegionTable regions{};
    // The leading digit picks the record, "2.00.00N" going to index 1, and also identifies the
    // record after a deletion has moved it. The flag left out of the braces is false.
    for (const char* corner : {"1.00.00N", "2.00.00N", "3.00.00N"})
        regions[static_cast<size_t>(corner[0] - '1')] = {corner, "0.10.00W", "0.30.00N", "0.20.00E"};
    return regions;
}

// A deleted record's place is taken by the next, so no used record stands after a free one.
// A region is held the shorter way round in longitude, so one drawn across
// the 180th meridian holds the Pacific side, not the rest of the world.
struct HoldingCase {
    const char* name;
    double startX, endX; // minutes of longitude; latitudes 10N to 20N
    double x;            // the point's longitude, at 15N
    int held;            // region number, 0: none
};

class RegionHolding : public testing::TestWithParam<HoldingCase> {};

TEST_P(RegionHolding, TheShorterWayRound)
{
    RegionTable regions{};
    const HoldingCase& c = GetParam();
    // The start latitude, 600, lies south of the end latitude, 1200, the reverse of the other
    // tests, so the point at 900 is found whichever corner comes first.
    ASSERT_TRUE(addRegion(regions, c.startX, 10 * 60, c.endX, 20 * 60));
    EXPECT_EQ(regionHolding(regions, static_cast<float>(c.x), 15 * 60), c.held);
}

// From 10740 to -10740 is 21480 minutes directly but 120 across the meridian, so the region covers
// 179E to 179W. The points at 10770, -10770 and 10800 fall inside it and 0 does not. The last case
// swaps the corners, and its point at -10680 is 60 minutes beyond the edge. Edges themselves count
// as inside.
INSTANTIATE_TEST_SUITE_P(
    Longitudes, RegionHolding,
    testing::Values(HoldingCase{"Inside", -60, 60, 0, 1}, HoldingCase{"DrawnRightToLeft", 60, -60, 30, 1},
                    HoldingCase{"OnTheEdge", -60, 60, 60, 1}, HoldingCase{"Outside", -60, 60, 61, 0},
                    HoldingCase{"AcrossTheMeridianEastSide", 179 * 60, -179 * 60, 179.5 * 60, 1},
                    HoldingCase{"AcrossTheMeridianWestSide", 179 * 60, -179 * 60, -179.5 * 60, 1},
                    HoldingCase{"AcrossTheMeridianOnIt", 179 * 60, -179 * 60, 180 * 60, 1},
                    HoldingCase{"AcrossTheMeridianNotTheRest", 179 * 60, -179 * 60, 0, 0},
                    HoldingCase{"AcrossTheMeridianNotJustPastIt", -179 * 60, 179 * 60, -178 * 60, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteRegion, ClosesTheGap)
{
    RegionTable regions = threeRegions();
    regions[1].RegiondEnabled = true;
    // deleteRegion counts records from 0, whereas regionHolding numbers them from 1. The flag set
    // on record 1 must move down with its corners, or the wrong region would be enabled
    // afterwards.
    ASSERT_TRUE(deleteRegion(regions, 0));
    EXPECT_EQ(regions[0].RegionStartX, "2.00.00N");
    EXPECT_TRUE(regions[0].RegiondEnabled);
    EXPECT_EQ(regions[1].RegionStartX, "3.00.00N");
    EXPECT_EQ(regionRows(regions).size(), 2u);
    EXPECT_TRUE(deleteRegion(regions, 1));
    EXPECT_EQ(regionRows(regions), std::vector<std::string>{"(2.00.00N,0.10.00W)-(0.30.00N,0.20.00E)"});
}

TEST(DeleteRegion, RefusesARecordNotInUse)
{
    RegionTable regions = threeRegions();
    // Index 3 is the first free record and TableSize lies just past the end; both are refused and
    // leave the three regions alone.
    EXPECT_FALSE(deleteRegion(regions, 3));
    EXPECT_FALSE(deleteRegion(regions, TableSize));
    EXPECT_EQ(regionRows(regions).size(), 3u);

    // The last record has none after it to move down, so deleting it has to empty it.
    regions.back() = {"9.00.00N", "0.10.00W", "8.00.00N", "0.20.00E"};
    ASSERT_TRUE(deleteRegion(regions, TableSize - 1));
    EXPECT_TRUE(regions.back().RegionStartX.empty());
}

TEST(StationMarks, ThisStationThenTheDigipeatersWithAPosition)
{
    DigiSettings settings;
    settings.Callsign = "QQ1AB";
    settings.Latitude = "51.30.00N";
    settings.Longitude = "000.10.00W";
    DigiFromTable digis{};
    // These positions run degrees and minutes together, unlike the dotted settings: 5224.00N is 52
    // * 60 + 24 = 3144 and 00130.50E is 60 + 30.5 = 90.5.
    digis[0] = {"QQ2CD", false, 0, "5224.00N", "00130.50E", "", ""};
    digis[1] = {"QQ3EF", true, 0, "", "", "", ""}; // heard, its position not yet
    digis[2] = {"QQ4GH", true, 0, "0130.00S", "07000.00W", "", ""};
    digis[4] = {"QQ5XX", true, 0, "5000.00N", "00000.00E", "", ""}; // after an unused entry

    const std::vector<MapMark> marks = stationMarks(settings, digis);
    // The entry without a position is passed over and the list goes on, but the unused entry 3
    // ends it, so QQ5XX gets no mark despite its valid position.
    ASSERT_EQ(marks.size(), 3u);
    const auto at = [](const MapMark& m) { return std::make_tuple(m.label, m.x, m.y, m.own); };
    EXPECT_EQ(at(marks[0]), std::make_tuple(std::string("QQ1AB"), -10.0, 3090.0, true));
    EXPECT_EQ(at(marks[1]), std::make_tuple(std::string("QQ2CD"), 90.5, 3144.0, false));
    EXPECT_EQ(at(marks[2]), std::make_tuple(std::string("QQ4GH"), -4200.0, -90.0, false));

    // One missing coordinate is enough to drop the station's own mark, and the first digipeater
    // then moves to the front.
    settings.Longitude.clear(); // no position of its own: only the digipeaters
    EXPECT_EQ(stationMarks(settings, digis).front().label, "QQ2CD");
}

} // namespace
