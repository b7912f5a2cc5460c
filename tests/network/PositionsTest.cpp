// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/Positions.h"

#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrin;

// Checks how positions in reports become stored texts and numbers. DecodeMicePos turns minutes
// into compact texts, UpdatePos writes the position of a report into the sender's row of
// ctx.digiFrom, and aprsPosition returns signed minutes and stores nothing. The UpdatePos tests
// share a fixture that fills two rows and moves the clock before each test, so that a changed row
// and a changed time both show. UpdatePos is expected to act on "=" reports alone and to store
// something even for poor input, while aprsPosition reads several formats and gives no position
// where it cannot read one.
struct MiceCase {
    double lat, lon;
    std::string strLat, strLon;
};

class DecodeMicePosCases : public ::testing::TestWithParam<MiceCase> {};

TEST_P(DecodeMicePosCases, WritesCompactTexts)
{
    // Starting from "old" shows that both texts are replaced, not appended to or left as they
    // were.
    std::string lat = "old", lon = "old";
    DecodeMicePos(GetParam().lat, GetParam().lon, lat, lon);
    EXPECT_EQ(lat, GetParam().strLat);
    EXPECT_EQ(lon, GetParam().strLon);
}

// Minutes are split into whole degrees and a remainder: 2970 is 49 * 60 + 30, so "4930.00N", and
// -4365 is 72 * 60 + 45 to the west, so "07245.00W". Zero counts as north and east, 5.004 is
// rounded to 05.00, and 10805.25 gives 180 degrees 5.25 without wrapping to the west.
INSTANTIATE_TEST_SUITE_P(Table, DecodeMicePosCases,
                         ::testing::Values(MiceCase{2970, -4365, "4930.00N", "07245.00W"},
                                           MiceCase{3088.65, 0, "5128.65N", "00000.00E"},
                                           MiceCase{0, 0, "0000.00N", "00000.00E"},
                                           MiceCase{-605.5, 10805.25, "1005.50S", "18005.25E"},
                                           MiceCase{5.004, -0.5, "0005.00N", "00000.50W"}));

namespace {

// GoogleTest builds a new fixture for each test and each table row, so changes to the table or the
// clock do not carry over. Row 1 is the station under test; row 0 belongs to another station, so a
// write to the wrong row can be noticed.
struct UpdatePosTest : ::testing::Test, test::RecordsFixture {
    UpdatePosTest()
    {
        ctx.digiFrom[0].DigiFrom = "QQ0XX";
        ctx.digiFrom[1].DigiFrom = "QQ1AB-1";
        // An old time, so that a stored update can be told from no update.
        ctx.digiFrom[1].DigiFromLast = "2026-01-01 00:00:00";
        clock.advance(30);
    }
    const DigiFromEntry& entry() const { return ctx.digiFrom[1]; }
};

} // namespace

struct ReportCase {
    std::string data;
    std::string lat, lon;
};

// UpdatePosTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class StoredReports : public UpdatePosTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(StoredReports, StorePosition)
{
    UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, "QQ1AB-1", GetParam().data);
    EXPECT_EQ(entry().DigiFromLat, GetParam().lat);
    EXPECT_EQ(entry().DigiFromLon, GetParam().lon);
    // The time is expected for every row of the table, even for "=" alone, which leaves both texts
    // empty.
    EXPECT_EQ(entry().DigiFromLast, "2026-12-21 12:00:30");
    EXPECT_TRUE(ctx.digiFrom[0].DigiFromLat.empty());
    EXPECT_EQ(errorLogText(), "");
}

// In "/5L!!<*e7" the four characters after the marker are base-91 digits, each its code less 33:
// 20 * 91^3 + 43 * 91^2 = 15427503, and 90 - 15427503 / 380926 = 49.5 degrees, so "4930.00N". A
// plain report is cut by position: eight characters after "=", one skipped, then up to nine, which
// is why the "\" row stores text that is no position. Byte 0x80 must count as 128 - 33 = 95; read
// as a negative char it would put the latitude above 90 and so give 0 degrees.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredReports,
    ::testing::Values(ReportCase{"=5130.00N/00010.00W-", "5130.00N", "00010.00W"},
                      ReportCase{"=5130.00N\\00010.00W-", "5130.00N", "00010.00W"},
                      ReportCase{"=/5L!!<*e7>7P[", "4930.00N", "07245.00W"},
                      // alternate table: read as plain, by fixed positions
                      ReportCase{"=\\5L!!<*e7>7P[", "\\5L!!<*e", ">7P["},
                      ReportCase{"=5130", "5130", ""}, ReportCase{"=", "", ""},
                      // out of range becomes 0 degrees
                      ReportCase{"=/~~~~~~~~>7P[", "0000.00N", "00000.00E"},
                      // bytes above 127 count by their 8-bit codes; minutes in single precision
                      ReportCase{std::string("=/!!!\x80!!!!>7P["), "8959.98N", "18000.00W"}));

TEST_F(UpdatePosTest, IgnoresOtherReportsAndUnknownStations)
{
    // The first three rows have the right sender but no "=" report; the last three have a good
    // report but a sender that differs by suffix, by letter case or by being empty.
    for (const auto& [from, data] : std::vector<std::pair<std::string, std::string>>{
             {"QQ1AB-1", "!5130.00N/00010.00W-"},
             {"QQ1AB-1", "`(_fn\"Oj/"},
             {"QQ1AB-1", ""},
             {"QQ1AB", "=5130.00N/00010.00W-"},
             {"qq1ab-1", "=5130.00N/00010.00W-"},
             {"", "=5130.00N/00010.00W-"}}) {
        UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, from, data);
        EXPECT_TRUE(entry().DigiFromLat.empty()) << from << " " << data;
    }
    EXPECT_EQ(entry().DigiFromLast, "2026-01-01 00:00:00");
    // The rows from 2 on were given no name by the fixture, so the empty sender must not match one
    // of them, and an unknown station must not be added there.
    for (int i = 2; i < TableSize; ++i)
        EXPECT_TRUE(ctx.digiFrom[i].DigiFromLat.empty()) << i;
}

// A compressed report too short for its fields: each missing character is
// reported and counts as nothing, and the sums are still stored.
struct ShortCase {
    const char* name;
    std::string data;
    std::string lat, lon;
    // One report for each of the eight characters after the marker that is missing: "<*" leaves
    // the longitude two short, and a marker alone lacks all eight.
    size_t reports;
    std::string logged;
};

class ShortCompressed : public UpdatePosTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortCompressed, LogsEachMissingCharacterAndStoresTheResult)
{
    const ShortCase& c = GetParam();
    UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, "QQ1AB-1", c.data);
    EXPECT_EQ(entry().DigiFromLat, c.lat);
    EXPECT_EQ(entry().DigiFromLon, c.lon);
    EXPECT_EQ(entry().DigiFromLast, "2026-12-21 12:00:30");

    const std::string log = errorLogText();
    size_t reports = 0;
    // Counts the log entries by their procedure line; searching again from at + 1 moves past the
    // match just found.
    for (auto at = log.find("Procedure : UpdatePos"); at != std::string::npos; at = log.find("Procedure : UpdatePos", at + 1))
        ++reports;
    EXPECT_EQ(reports, c.reports) << log;
    EXPECT_NE(log.find("Entry frmMain | UpdatePos"), std::string::npos);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // The missing characters are to appear in the log text alone, with nothing recorded in
    // ctx.errors.
    EXPECT_TRUE(ctx.errors.records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortCompressed,
    ::testing::Values(
        // Longitude from two characters only: 27 * 91 + 9 = 2466, so 2466 / 190463 - 180 degrees.
        ShortCase{"LongitudeHalfMissing", "=/5L!!<*", "4930.00N", "17959.22W", 2, "Invalid procedure call or argument"},
        ShortCase{"MarkerAlone", "=/", "9000.00N", "18000.00W", 8, "Invalid procedure call or argument"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct PositionCase {
    const char* name;
    // The destination matters for Mic-E reports, which carry the latitude in it and the longitude
    // in the data; the other formats have all they need in the data.
    std::string to, data;
    std::optional<AprsPosition> position; // minutes, north and east positive
};

class AprsPositions : public ::testing::TestWithParam<PositionCase> {};

// For Mic-E, destination "TRSP0W" gives the digits 42 30.07, so 42 * 60 + 30.07 = 2550.07 north.
// The data bytes "c51" less 28 are 71, 25 and 21, so 71 * 60 + 25.21 = 4285.21, negative for west.
// In the "Ambiguous" row blanks count as zeros, so "49  .  N" is 49 * 60 = 2940.
TEST_P(AprsPositions, ReadsEveryPositionReport)
{
    const auto read = aprsPosition(GetParam().to, GetParam().data);
    // Stops here when only one side has a position, because the lines below dereference both.
    ASSERT_EQ(read.has_value(), GetParam().position.has_value());
    if (!read)
        return;
    // Half of a hundredth of a minute, the finest step written in the plain reports, which leaves
    // room for the division in compressed ones.
    EXPECT_NEAR(read->latitude, GetParam().position->latitude, 0.005);
    EXPECT_NEAR(read->longitude, GetParam().position->longitude, 0.005);
}

// Marks the rows that must be refused; unlike UpdatePos, aprsPosition must not turn an
// out-of-range value into 0 degrees.
const std::optional<AprsPosition> none;

// The Mic-E rows are positions Dire Wolf's decode_aprs gives for the same frames;
// the comment names the message it reads from the three message bits.
INSTANTIATE_TEST_SUITE_P(
    Table, AprsPositions,
    ::testing::Values(
        PositionCase{"PlainNoTimestamp", "APRS", "!5130.25N/00010.50W-", AprsPosition{3090.25, -10.5}},
        PositionCase{"PlainMessaging", "APRS", "=4903.50N/07201.75W-Test", AprsPosition{2943.5, -4321.75}},
        PositionCase{"PlainTimestamp", "APRS", "/092345z4903.50N/07201.75W>", AprsPosition{2943.5, -4321.75}},
        PositionCase{"PlainTimestampMessaging", "APRS", "@092345/3352.00S\\15112.60E-", AprsPosition{-2032, 9072.6}},
        PositionCase{"Ambiguous", "APRS", "!49  .  N/072  .  W-", AprsPosition{2940, -4320}},
        PositionCase{"Compressed", "APRS", "!/5L!!<*e7>7P[", AprsPosition{2970, -4365}},
        PositionCase{"CompressedTimestamp", "APRS", "@092345z/5L!!<*e7>7P[", AprsPosition{2970, -4365}},
        PositionCase{"CompressedOverlay", "APRS", "=D5L!!<*e7>7P[", AprsPosition{2970, -4365}},
        PositionCase{"Status", "APRS", ">On the air", none},
        PositionCase{"Empty", "APRS", "", none},
        PositionCase{"ShortPlain", "APRS", "!5130.25N/00010", none},
        PositionCase{"NoHemisphere", "APRS", "!5130.25X/00010.50W-", none},
        PositionCase{"LatitudeOver90", "APRS", "!9130.00N/00010.50W-", none},
        PositionCase{"CompressedBadByte", "APRS", "!/5L\x7f!<*e7>7P[", none},
        PositionCase{"MicE_OffDuty", "TRSP0W", "`c51#T>/]", AprsPosition{2550.07, -4285.21}},
        PositionCase{"MicE_Special", "3S51V0", "`O(X#T>/]", AprsPosition{-2031.6, 9072.6}},
        // A custom message bit and the longitude offset: 000 07.65 W.
        PositionCase{"MicE_Custom2", "F1DPPP", "`v_]#T>/]", AprsPosition{3090.0, -7.65}},
        PositionCase{"MicE_Emergency", "0030P0", "`~+\x1c#T>/]", AprsPosition{-30.0, 495.0}},
        PositionCase{"MicE_OffDutyOffset", "SWTXPP", "`24X#T>/]", AprsPosition{2268.0, -7344.6}},
        PositionCase{"MicE_Custom0", "GEAV0P", "'1R\x1c#T>/]", AprsPosition{3846.0, -1314.0}},
        PositionCase{"MicE_Returning", "P00PP0", "`p:\x1c#T>/]", AprsPosition{0.0, 6270.0}},
        PositionCase{"MicE_Priority", "60QP20-3", "`4TD#T>/]", AprsPosition{3610.2, 1496.4}},
        PositionCase{"MicE_ShortDestination", "TRSP0", "`c51#T>/]", none},
        PositionCase{"MicE_NotADestination", "APRSKM", "`c51#T>/]", none},
        PositionCase{"MicE_ShortInformation", "TRSP0W", "`c51#T", none}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
