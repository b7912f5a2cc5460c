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

// Each test builds its own IGateStation on these members. The station works on the settings object
// itself, so a test can change a setting while the station runs.
class IGateAtStation : public ::testing::Test, public RecordsFixture {
protected:
    // SubAlias, not Callsign, is the name that shows up in the login line, the q construct and the
    // frames sent.
    IGateAtStation()
    {
        settings.SubAlias = "QQ9IG-10";
        settings.Callsign = "QQ9IG";
    }
    // The sender is fixed at QQ1AB; the filters and message addressees in the tests rely on that
    // call.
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
    using Counted = std::pair<IGateCount, std::string>;
    std::vector<Counted> counted; // what the statistics are told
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
    // The spaces and the trailing comma check that the server list is trimmed and that an empty
    // entry does no harm.
    settings.IGateServers = " " + server.address() + " ,";
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    igate.counted = [this](IGateCount kind, const std::string& why) { counted.emplace_back(kind, why); };
    // Heard before APRS-IS is reached: not kept for later.
    igate.start();
    // The line is counted as not reached and dropped; that the ">late" line comes right after the
    // login proves it was not queued.
    igate.frameHeard(heard("WIDE2-1", ">early"));
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText().starts_with("IGate: Connected to APRS-IS"); }));
    // The carriage return must not reach APRS-IS: the line expected below ends in ">late".
    igate.frameHeard(heard("WIDE2-1", ">late\r"));
    igate.frameHeard(heard("NOGATE", ">x"));
    // Changed without a call to settingsChanged(), since the filter is read again for each frame.
    settings.RfToIsFilter = "-b/QQ1AB";
    igate.frameHeard(heard("", ">z"));
    settings.RfToIsFilter = "b/(";
    igate.frameHeard(heard("", ">y"));
    // Two lines are the login and the one frame that passes. A refused frame sent by mistake
    // before it would take index 1.
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() >= 2; }));
    EXPECT_TRUE(server.lines[0].starts_with("user QQ9IG-10 pass "));
    EXPECT_EQ(server.lines[1], "QQ1AB>APRS,WIDE2-1,qAO,QQ9IG-10:>late");
    EXPECT_EQ(igate.counts().gatedUp, 1);
    EXPECT_EQ(igate.counts().notUp, 1);
    EXPECT_EQ(igate.counts().dropped.at("NOGATE in the path"), 1);
    EXPECT_EQ(igate.counts().dropped.at("left out by RfToIsFilter: -b/QQ1AB excludes QQ1AB"), 1);
    // The five frames add up: one gatedUp, one notUp and three reasons in dropped. The callback
    // tells all four failures as NotUp.
    ASSERT_EQ(igate.counts().dropped.size(), 3u);
    // The statistics are told each one, as the counts have it.
    ASSERT_EQ(counted.size(), 5u);
    EXPECT_EQ(counted[0], (Counted{IGateCount::NotUp, "APRS-IS not reached"}));
    EXPECT_EQ(counted[1], (Counted{IGateCount::Up, ""}));
    EXPECT_EQ(counted[2], (Counted{IGateCount::NotUp, "NOGATE in the path"}));
    EXPECT_EQ(counted[3], (Counted{IGateCount::NotUp, "left out by RfToIsFilter: -b/QQ1AB excludes QQ1AB"}));
    // Only the kind is checked for the filter "b/(", not the wording of its reason.
    EXPECT_EQ(counted[4].first, IGateCount::NotUp);
    igate.stop();
}

TEST_F(IGateAtStation, MessagesForStationsHeardHereGoOnTheAir)
{
    settings.IGateServers = server.address();
    settings.IGateTx = true;
    settings.IGateTxPath = "WIDE1-1";
    settings.DigiTxPort = 2;
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    igate.counted = [this](IGateCount kind, const std::string& why) { counted.emplace_back(kind, why); };
    igate.start();
    // Waits for the login line only, not for the connected state, so the next frame may be counted
    // either way.
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() >= 1; }));
    // This puts QQ1AB among the stations heard, which lets the first message below through. QQ7ZZ
    // is never heard.
    igate.frameHeard(heard("WIDE2-1", ">here"));
    // APRS pads the addressee to nine characters, so the five of QQ1AB are followed by four
    // spaces.
    server.inject("QQ2XY>APRS,TCPIP*,qAC,T2X::QQ1AB    :hi{1");
    server.inject("QQ2XY>APRS,TCPIP*,qAC,T2X::QQ7ZZ    :hi{2");
    // Lines are handled in order, so once the second message is dropped the first has already been
    // sent.
    ASSERT_TRUE(pumpUntil([&] { return igate.counts().droppedDown.size() == 1; }));
    ASSERT_EQ(rf.frames.size(), 1u);
    // The message goes out in third-party form: after the brace, the path from qAC on gives way to
    // TCPIP and this station's call. DigiTxPort 2 arrives at the sender as 3.
    EXPECT_EQ(rf.frames[0], (SentFrame{"QQ9IG-10", "APZKES", "WIDE1-1", "}QQ2XY>APRS,TCPIP,QQ9IG-10*::QQ1AB    :hi{1", 3, "U"}));
    EXPECT_EQ(igate.counts().gatedDown, 1);
    EXPECT_EQ(igate.counts().droppedDown.at("addressee not heard on RF in the last 30 min"), 1);
    ASSERT_EQ(counted.size(), 3u); // the frame heard first, gated up or not as the login stands
    EXPECT_EQ(std::vector(counted.begin() + 1, counted.end()),
              (std::vector<Counted>{{IGateCount::Down, ""},
                                    {IGateCount::NotDown, "addressee not heard on RF in the last 30 min"}}));
}

TEST_F(IGateAtStation, ANewLoginOnOkTakesAFreshConnectionAndNoServerEndsIt)
{
    settings.IGateServers = server.address();
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    igate.start();
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText().starts_with("IGate: Connected"); }));
    settings.RfToIsFilter = "b/QQ*"; // read at each frame: the link stays
    igate.settingsChanged();
    AprsIsStandIn other;
    settings.IGateServers = other.address();
    igate.settingsChanged();
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText() == "IGate: Connected to APRS-IS at " + other.address(); }));
    // One connection in all: the filter change before did not make the station log in again.
    EXPECT_EQ(server.accepted, 1);
    EXPECT_EQ(other.accepted, 1);
    settings.IGateServers.clear();
    igate.settingsChanged();
    // No pumping comes before this check, so an emptied server list must switch the IGate off
    // within settingsChanged().
    EXPECT_EQ(igate.stateText(), "IGate: off");
}

TEST_F(IGateAtStation, StatusBeaconAndOwnPositionGoToAprsIs)
{
    settings.IGateServers = server.address();
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0");
    igate.start();
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText().starts_with("IGate: Connected"); }));
    igate.frameHeard(heard("", ">x"));
    AlsoToIGate position(rf, igate);
    // The path WIDE2-1 is for the air only; on APRS-IS the same text goes out with TCPIP* and
    // without the carriage return.
    position.SendUIFrame("QQ9IG-10", "APRS", "WIDE2-1", "!5130.00N/00010.00W#\r", 1, "U");
    igate.sendStatus();
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() >= 4; }));
    EXPECT_EQ(server.lines[2], "QQ9IG-10>APRS,TCPIP*:!5130.00N/00010.00W#");
    EXPECT_EQ(server.lines[3], "QQ9IG-10>APZKES,TCPIP*:<IGATE,MSG_CNT=0,LOC_CNT=1");
    // The status beacon adds no frame here, so it goes to APRS-IS alone.
    EXPECT_EQ(rf.frames.size(), 1u); // the position on the air as well
}

// DigiWhenIsDown on a receive-only site: fill-in digipeating while APRS-IS is away, and the operator's settings back after.
TEST_F(IGateAtStation, FillInDigipeatingWhileAprsIsIsUnreachable)
{
    settings.IGateDigiWhenIsDown = true;
    // Differs from the 1 hop of fill-in digipeating, so the check after the link is back can tell
    // a restored value.
    settings.MaxHops = 4;
    settings.IGateServers = "127.0.0.1:1," + server.address();
    FillInFallback fillIn(settings, ctx.errorLog);
    IGateStation igate(ctx.errorLog, clock, settings, messages, rf, "0.1.0",
                       [] { LinkTiming t; t.reconnectDelayMs = 20; return t; }());
    // The result says whether fill-in digipeating took hold, which a station that already
    // digipeats answers with false.
    igate.fallback = [&](bool on) { return fillIn.set(on); };
    std::vector<std::string> rows;
    QObject::connect(&igate, &IGateStation::stateChanged, [&](const std::string& row) { rows.push_back(row); });
    igate.start();
    ASSERT_TRUE(pumpUntil([&] { return igate.stateText().starts_with("IGate: Connected"); }));
    // The whole list is compared, so a state told twice or out of order fails the test.
    EXPECT_EQ(rows, (std::vector<std::string>{"IGate: connecting to APRS-IS",
                                              "IGate: APRS-IS unreachable, fill-in digipeating on",
                                              "IGate: APRS-IS back, fill-in digipeating off",
                                              "IGate: Connected to APRS-IS at " + server.address()}));
    EXPECT_FALSE(settings.Enabled);
    EXPECT_FALSE(settings.DirectOnly);
    EXPECT_EQ(settings.MaxHops, 4);
    const std::string log = errorLogText();
    EXPECT_NE(log.find("fill-in digipeating on"), std::string::npos);
    EXPECT_NE(log.find("fill-in digipeating off"), std::string::npos);
    // While it was on, the station digipeated as a fill-in.
    EXPECT_TRUE(fillIn.set(true));
    EXPECT_TRUE(settings.Enabled && settings.DirectOnly && settings.MaxHops == 1);
}

// With Enabled already on, set(true) changes nothing and returns false. The later set(false) must
// then not switch off the operator's own digipeating.
TEST(FillIn, ADigipeaterIsLeftAsItIs)
{
    RecordsFixture f;
    DigiSettings s;
    s.Enabled = true;
    FillInFallback fillIn(s, f.ctx.errorLog);
    EXPECT_FALSE(fillIn.set(true));
    EXPECT_FALSE(s.DirectOnly);
    EXPECT_FALSE(fillIn.set(false));
    EXPECT_TRUE(s.Enabled);
}

} // namespace
