// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/Telemetry.h"

#include "digipeater/FrameReport.h"
#include "support/DecodeAprs.h"
#include "support/Fakes.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

// Checks the telemetry text and its timing. The parameterised test formats single reports and,
// when decode_aprs is installed, has it read them back after their definitions. The fixture joins
// a statistics counter and a beacon over shared settings: frames are recorded into the counter,
// timer ticks drive the beacon, and a recording sender keeps what goes out. The tests change
// settings between ticks and expect the beacon to follow.
struct ReportCase {
    const char* name;
    // Counter before wrapping to three digits: 1001 is expected on air as 001.
    int sequence;
    TelemetryValues values;
    std::string field;   // as sent
    std::string decoded; // as Dire Wolf's decode_aprs reads it after the definitions
};

class TelemetryReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(TelemetryReport, IsReadBackAsSent)
{
    const ReportCase& c = GetParam();
    const std::string field = telemetryReport(c.sequence, c.values);
    EXPECT_EQ(field, c.field);
    if (QStandardPaths::findExecutable(QStringLiteral("decode_aprs")).isEmpty())
        GTEST_SKIP() << "decode_aprs (Dire Wolf) is not installed: the format is not checked against a reader";
    // The definitions go first and under the call that decodeAprs uses as source, so that the
    // reader can apply their names and units to the values.
    std::vector<std::string> fields = telemetryDefinitions("QQ1DG-1");
    fields.push_back(field);
    const std::string decoded = test::decodeAprs(fields);
    EXPECT_NE(decoded.find(c.decoded), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("ERROR"), std::string::npos) << decoded;
}

// The airtime column covers rounding and the cap: 12.34 gives 12.3, 0.85 gives 0.8 since its
// binary value lies just below the half, and 150 is held to 100.0.
INSTANTIATE_TEST_SUITE_P(
    Values, TelemetryReport,
    ::testing::Values(
        ReportCase{"quiet", 0, {0, 0, 0, 0, true}, "T#000,0,0,0,0.0,,10000000",
                   "Seq=0, Heard=0 frames, Repeated=0 frames, Not rep=0 frames, Airtime=0.0 percent, Digi on= on1"},
        ReportCase{"busy", 42, {312, 200, 112, 12.34, true}, "T#042,312,200,112,12.3,,10000000",
                   "Seq=42, Heard=312 frames, Repeated=200 frames, Not rep=112 frames, Airtime=12.3 percent, "
                   "Digi on= on1"},
        ReportCase{"digiOff", 999, {7, 0, 7, 0.85, false}, "T#999,7,0,7,0.8,,00000000",
                   "Seq=999, Heard=7 frames, Repeated=0 frames, Not rep=7 frames, Airtime=0.8 percent, Digi on= on0"},
        ReportCase{"sequenceWraps", 1001, {1, 1, 0, 150, true}, "T#001,1,1,0,100.0,,10000000",
                   "Seq=1, Heard=1 frames, Repeated=1 frames, Not rep=0 frames, Airtime=100.0 percent"}),
    [](const auto& info) { return std::string(info.param.name); });

class Telemetry : public ::testing::Test {
protected:
    Telemetry()
    {
        // The trailing space must not reach the air: the frames are expected from QQ1DG-1 without
        // it.
        settings.SubAlias = "QQ1DG-1 ";
        settings.BeaconPath = "WIDE2-1";
        // Counts from zero, unlike the sent frame's port: 1 here is expected as Port 2.
        settings.DigiTxPort = 1;
        settings.Enabled = true;
        settings.TelemetryInterval = 10;
    }

    void hear(bool repeated, int count)
    {
        FrameReport report;
        report.packet.From = "STNA";
        report.packet.To = "APRS";
        report.packet.Via = "WIDE1-1";
        report.packet.Data = "hello";
        report.repeated = repeated;
        report.packet.Message = repeated ? "" : "Dup Failed";
        report.port = 1;
        for (int i = 0; i < count; ++i)
            statistics.record(report, 0);
    }

    // Each tick stands for one minute, so no real time passes.
    void minutes(int count)
    {
        for (int i = 0; i < count; ++i)
            beacon.tmrTx_Timer();
    }

    std::vector<std::string> sentFields() const
    {
        std::vector<std::string> fields;
        for (const test::SentFrame& f : sender.frames)
            fields.push_back(f.Data);
        return fields;
    }

    // Declaration order matters: the beacon is built from the four members above it, so they must
    // exist first.
    test::ContextFixture fixture;
    DigiSettings settings;
    test::RecordingSender sender;
    ChannelStatistics statistics{settings};
    TelemetryBeacon beacon{fixture.ctx.tracer, settings, sender, statistics};
};

TEST_F(Telemetry, SendsEachIntervalsCountsWithTheDefinitionsEverySixthTime)
{
    hear(true, 3);
    hear(false, 2);
    minutes(9);
    EXPECT_TRUE(sender.frames.empty());
    minutes(1);
    // Heard: 5 × STNA>APRS,WIDE1-1 "hello", 30 bytes, 256 bits with the flags; sent: 3 × STNA>APRS "hello",
    // 23 bytes, 200 bits. 1880 bits at 1200 bit/s are 1.567 s of the 600 s: 0.26 %.
    std::vector<std::string> expected = telemetryDefinitions("QQ1DG-1");
    expected.push_back("T#000,5,3,2,0.3,,10000000");
    EXPECT_EQ(sentFields(), expected);
    EXPECT_EQ(sender.frames.front().From, "QQ1DG-1");
    EXPECT_EQ(sender.frames.front().To, "APZKES");
    EXPECT_EQ(sender.frames.front().Via, "WIDE2-1");
    EXPECT_EQ(sender.frames.front().Port, 2);

    sender.frames.clear();
    hear(false, 1);
    minutes(10);
    // Counts start afresh after each report, while the sequence goes on. One unrepeated frame is
    // 256 bits, 0.213 s of 600 s or 0.04 %, shown as 0.0.
    EXPECT_EQ(sentFields(), (std::vector<std::string>{"T#001,1,0,1,0.0,,10000000"}));
    sender.frames.clear();
    minutes(40);
    EXPECT_EQ(sender.frames.size(), 4u); // reports 2 to 5
    sender.frames.clear();
    minutes(10);
    EXPECT_EQ(sender.frames.size(), 4u); // the sixth with its definitions
}

TEST_F(Telemetry, SentAndDefinedUnderTheNameOfItsPort)
{
    settings.PortSubAlias[1] = "QQ1DG-7";
    // Transmit port 1 picks entry 2; the different name in entry 1 exposes an index that is off by
    // one.
    settings.PortSubAlias[2] = "QQ1DG-2";
    minutes(10);
    std::vector<std::string> expected = telemetryDefinitions("QQ1DG-2");
    expected.push_back("T#000,0,0,0,0.0,,10000000");
    EXPECT_EQ(sentFields(), expected);
    for (const test::SentFrame& f : sender.frames)
        EXPECT_EQ(f.From, "QQ1DG-2") << f.Data;
}

TEST_F(Telemetry, IsOffAtZeroAndNeverFasterThanTenMinutes)
{
    settings.TelemetryInterval = 0;
    hear(true, 4);
    minutes(60);
    EXPECT_TRUE(sender.frames.empty());
    settings.TelemetryInterval = 3;
    // The 60 ticks spent switched off do not count towards the interval, and 3 is raised to 10, so
    // nine ticks still send nothing.
    minutes(9);
    EXPECT_TRUE(sender.frames.empty());
    minutes(1);
    // Three definitions and one report. It must stop here on failure, as back() on an empty vector
    // is undefined.
    ASSERT_EQ(sender.frames.size(), 4u);
    EXPECT_EQ(sender.frames.back().Data.substr(0, 14), "T#000,0,0,0,0."); // what was heard while off is not told
}

} // namespace
