// SPDX-License-Identifier: GPL-3.0-or-later
// The IGate as the station runs it: frame reports in, lines to a stand-in APRS-IS out.
#include "support/AprsIsStandIn.h"
#include "support/FakeEngine.h"
#include "support/RecordingMessages.h"
#include "support/RecordingSender.h"
#include "support/RecordsFixture.h"

#include "digipeater/FrameReport.h"
#include "shell/IGateStation.h"

#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::test;

namespace {

class IGateAtStation : public ::testing::Test, public RecordsFixture {
protected:
    IGateAtStation()
    {
        settings.SubAlias = "QQ9IG-10";
        settings.Callsign = "QQ9IG";
    }
    FrameReport heard(std::string via, std::string data)
    {
        FrameReport report;
        report.packet.From = "QQ1AB";
        report.packet.To = "APRS";
        report.packet.Via = std::move(via);
        report.packet.Received = std::move(data);
        return report;
    }
    DigiSettings settings;
    AprsIsStandIn server;
    RecordingMessages messages;
    RecordingSender rf;
};

TEST_F(IGateAtStation, OffWithoutServers)
{
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    EXPECT_FALSE(igate.enabled());
    igate.start();
    igate.frameHeard(heard("WIDE2-1", ">x"));
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(server.accepted, 0);
    EXPECT_EQ(igate.stateText(), "");
}

TEST_F(IGateAtStation, GatesWhatPassesAndCountsTheRest)
{
    settings.IGateServers = " " + server.address() + " ,";
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    // Heard before APRS-IS is reached: not kept for later.
    igate.start();
    igate.frameHeard(heard("WIDE2-1", ">early"));
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText().starts_with("IGate: Connected to APRS-IS"); }));
    igate.frameHeard(heard("WIDE2-1", ">late\r"));
    igate.frameHeard(heard("NOGATE", ">x"));
    settings.RfToIsFilter = "-b/QQ1AB";
    igate.frameHeard(heard("", ">z"));
    settings.RfToIsFilter = "b/(";
    igate.frameHeard(heard("", ">y"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() >= 2; }));
    EXPECT_TRUE(server.lines[0].starts_with("user QQ9IG-10 pass "));
    EXPECT_EQ(server.lines[1], "QQ1AB>APRS,WIDE2-1,qAO,QQ9IG-10:>late");
    EXPECT_EQ(igate.counts().gatedUp, 1);
    EXPECT_EQ(igate.counts().notUp, 1);
    EXPECT_EQ(igate.counts().dropped.at("NOGATE in the path"), 1);
    EXPECT_EQ(igate.counts().dropped.at("left out by RfToIsFilter: -b/QQ1AB excludes QQ1AB"), 1);
    ASSERT_EQ(igate.counts().dropped.size(), 3u);
    igate.stop();
}

TEST_F(IGateAtStation, MessagesForStationsHeardHereGoOnTheAir)
{
    settings.IGateServers = server.address();
    settings.IGateTx = true;
    settings.IGateTxPath = "WIDE1-1";
    settings.DigiTxPort = 2;
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    igate.start();
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() >= 1; }));
    igate.frameHeard(heard("WIDE2-1", ">here"));
    server.inject("QQ2XY>APRS,TCPIP*,qAC,T2X::QQ1AB    :hi{1");
    server.inject("QQ2XY>APRS,TCPIP*,qAC,T2X::QQ7ZZ    :hi{2");
    ASSERT_TRUE(pumpUntil([&] { return igate.counts().droppedDown.size() == 1; }));
    ASSERT_EQ(rf.frames.size(), 1u);
    EXPECT_EQ(rf.frames[0], (SentFrame{"QQ9IG-10", "APZKES", "WIDE1-1", "}QQ2XY>APRS,TCPIP,QQ9IG-10*::QQ1AB    :hi{1", 3, "U"}));
    EXPECT_EQ(igate.counts().gatedDown, 1);
    EXPECT_EQ(igate.counts().droppedDown.at("addressee not heard on RF in the last 30 min"), 1);
}

} // namespace
