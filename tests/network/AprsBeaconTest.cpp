// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/AprsBeacon.h"

#include "network/DigiMessages.h"
#include "support/RecordsFixture.h"
#include "support/RecordingSender.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrin;
using test::SentFrame;

namespace {

struct ReportCase {
    const char* name;
    std::string latitude, longitude, symbol, comment;
    std::optional<std::string> report;
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Reports, PlainUncompressedPosition)
{
    DigiSettings s;
    s.Latitude = GetParam().latitude;
    s.Longitude = GetParam().longitude;
    s.BeaconSymbol = GetParam().symbol;
    s.BeaconComment = GetParam().comment;
    EXPECT_EQ(aprsPositionReport(s), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reports,
    ::testing::Values(
        ReportCase{"Digipeater", "51.30.00N", "000.10.00W", "/#", "Hilltop", "!5130.00N/00010.00W#Hilltop"},
        ReportCase{"OverlaySouthEast", "33.51.50S", "151.12.30E", "S#", "", "!3351.50SS15112.30E#"},
        ReportCase{"AlternateTable", "00.00.00N", "180.00.00E", "\\#", "", "!0000.00N\\18000.00E#"},
        ReportCase{"NoPosition", "", "", "/#", "", std::nullopt},
        ReportCase{"LatitudeTooShort", "51.30.0N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"NoHemisphere", "51.30.00", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"MinutesOver59", "51.60.00N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"LatitudeOver90", "91.00.00N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"LongitudePast180", "51.30.00N", "180.00.01E", "/#", "", std::nullopt},
        ReportCase{"CompactFormTaken", "5130.00N", "00010.00W", "/#", "", "!5130.00N/00010.00W#"},
        ReportCase{"SymbolMissing", "51.30.00N", "000.10.00W", "", "", std::nullopt},
        ReportCase{"SymbolTableUnknown", "51.30.00N", "000.10.00W", "x#", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct AprsBeaconTest : ::testing::Test, test::RecordsFixture {
    test::RecordingSender sender;
    test::RecordingMonitor monitor;
    AprsBeacon beacon{ctx.tracer, ctx.settings, sender};
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};

    AprsBeaconTest()
    {
        DigiSettings& s = ctx.settings;
        s.Callsign = "QQ0ME";
        s.SubAlias = " QQ0ME-1 ";
        s.DigiTxPath = "WIDE2-2";
        s.DigiTxPort = 1;
        s.DigiTxInterval = 10;
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        s.BeaconSymbol = "/#";
    }

    // Both minute ticks, as the station's tmrTx runs them.
    void minutes(int n)
    {
        for (int i = 0; i < n; ++i) {
            messages.tmrTx_Timer();
            beacon.tmrTx_Timer();
        }
    }
};

TEST_F(AprsBeaconTest, OffWhileTheIntervalIsNotSet)
{
    beacon.connected();
    minutes(20);
    // Only the digi-to-digi messages, as without the option.
    ASSERT_EQ(sender.frames.size(), 4u);
    for (const SentFrame& f : sender.frames)
        EXPECT_TRUE(f.Data.starts_with("{{")) << f.Data;
}

TEST_F(AprsBeaconTest, SentAtConnectAndEveryInterval)
{
    DigiSettings& s = ctx.settings;
    s.BeaconInterval = 3;
    s.BeaconComment = "Hilltop";
    s.BeaconPath = " WIDE2-1 ";
    const SentFrame expected{"QQ0ME-1", "APZKES", "WIDE2-1", "!5130.00N/00010.00W#Hilltop", 2, "U"};

    beacon.connected();
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0], expected);
    sender.frames.clear();
    for (int tick = 1; tick <= 7; ++tick) {
        beacon.tmrTx_Timer();
        EXPECT_EQ(sender.frames.size(), static_cast<size_t>(tick / 3)) << "tick " << tick;
    }
    EXPECT_EQ(sender.frames.back(), expected);
    EXPECT_EQ(errorLogText(), "");

    // A reconnect beacons only when an interval has passed since the last one.
    sender.frames.clear();
    beacon.connected();
    EXPECT_TRUE(sender.frames.empty());
    beacon.tmrTx_Timer();
    beacon.tmrTx_Timer();
    beacon.connected();
    EXPECT_EQ(sender.frames.size(), 1u);
}

TEST_F(AprsBeaconTest, PositionNotInItsFormIsReportedNotSent)
{
    ctx.settings.BeaconInterval = 1;
    ctx.settings.Latitude = "somewhere";
    beacon.connected();
    EXPECT_TRUE(sender.frames.empty());
    const std::string log = errorLogText();
    EXPECT_NE(log.find("APRS beacon not sent"), std::string::npos) << log;
    EXPECT_NE(log.find("Entry frmMain | SendBeacon"), std::string::npos) << log;
}

} // namespace
