// SPDX-License-Identifier: GPL-3.0-or-later
// The APRS-IS link against a stand-in server on a loopback port: the login and
// its answer, the silences on the fake clock, and the ring of servers.
#include "support/AprsIsStandIn.h"
#include "support/FakeEngine.h"
#include "support/LinkSignals.h"
#include "support/RecordingMessages.h"
#include "support/RecordsFixture.h"

#include "igate/AprsIsConnection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestrin;
using namespace kestrin::igate;
using namespace kestrin::test;
using Phase = StreamLink::Phase;

namespace {

// Runs AprsIsConnection against a server object in the same process and checks the lines each side
// gets, the signals emitted and the messages shown. A test calls make first, then starts the link,
// and pumps events until a condition holds, since sockets and timers move only while events are
// processed. Two kinds of time are at work: reconnects and ticks run in real milliseconds, while
// the silences are measured on the fake clock that the tests advance. The letters gathered in
// emitted give the order of the link's signals, so one string comparison checks the whole course.
constexpr int Unreached = 600000;

class AprsIsLink : public ::testing::Test, public RecordsFixture, public LinkSignals {
protected:
    void make(std::vector<std::string> servers, std::string passcode = {})
    {
        LinkTiming t;
        // Ten minutes of real time, so neither timeout ends a test that is waiting for something
        // else.
        t.connectTimeoutMs = t.stopDrainMs = Unreached;
        t.reconnectDelayMs = 20;
        AprsIsTiming is;
        // The link notices an advanced fake clock at its next tick, so the 50 ms pumps in the
        // tests leave room for several.
        is.tickMs = 5;
        link = std::make_unique<AprsIsConnection>(
            ctx.errorLog, clock, AprsIsLogin{std::move(servers), "QQ9IG-10", passcode, "0.1.0", "r/45/-75/50 t/m"},
            messages, t, is);
        // Both hooks are set before the link starts, so no early signal is missed.
        record(*link);
        QObject::connect(link.get(), &AprsIsConnection::lineReceived,
                         [this](const std::string& line) { heardLines.push_back(line); });
    }
    bool reachReady()
    {
        link->start();
        return pumpUntil([&] { return link->phase() == Phase::Ready; });
    }
    // Pumps until the stand-in has read `count` lines.
    bool standInReads(size_t count)
    {
        return pumpUntil([&] { return server.lines.size() >= count; });
    }

    AprsIsStandIn server;
    RecordingMessages messages;
    // Declared after server and messages, so it is destroyed before them.
    std::unique_ptr<AprsIsConnection> link;
    std::vector<std::string> heardLines;
};

// The SSID and the case of the letters make no difference: N0CALL, N0CALL-10 and n0call share one
// code. For an empty call the mask changes nothing, as the top bit of 0x73e2 is already clear.
TEST(Passcode, IsTheNetworksHashOfTheCallWithoutSsid)
{
    struct {
        const char* call;
        int code;
    } const known[] = {{"N0CALL", 13023}, {"N0CALL-10", 13023}, {"n0call", 13023}, {"", 0x73e2 & 0x7fff}};
    for (const auto& k : known)
        EXPECT_EQ(passcode(k.call), k.code) << k.call;
}

TEST(LogResp, TellsVerifiedFromUnverified)
{
    EXPECT_EQ(parseLogResp("# logresp QQ9IG-10 verified, server T2X"), LogResp::Verified);
    EXPECT_EQ(parseLogResp("# logresp QQ9IG-10 unverified, server T2X"), LogResp::Unverified);
    // Another comment, an answer without its status word and a packet that merely quotes an answer
    // all give nullopt, so none of them passes for a refused login.
    EXPECT_EQ(parseLogResp("# aprsc 2.1.19"), std::nullopt);
    EXPECT_EQ(parseLogResp("# logresp QQ9IG-10"), std::nullopt);
    EXPECT_EQ(parseLogResp("QQ1AB>APRS:# logresp X verified"), std::nullopt);
}

TEST_F(AprsIsLink, LogsInWithTheComputedPasscodeAndTheFilter)
{
    make({server.address()});
    ASSERT_TRUE(reachReady());
    ASSERT_GE(server.lines.size(), 1u);
    // The passcode is worked out here from the call without its SSID, which gives the same code as
    // QQ9IG-10 would.
    EXPECT_EQ(server.lines[0], "user QQ9IG-10 pass " + std::to_string(passcode("QQ9IG")) +
                                   " vers Kestrin 0.1.0 filter r/45/-75/50 t/m");
    EXPECT_EQ(emitted, "aor");
    EXPECT_TRUE(link->verified());
}

TEST_F(AprsIsLink, AGivenPasscodeIsSentAsWritten)
{
    make({server.address()}, "12345");
    ASSERT_TRUE(reachReady());
    EXPECT_TRUE(server.lines.at(0).starts_with("user QQ9IG-10 pass 12345 vers"));
}

TEST_F(AprsIsLink, VerifiedSendsLinesAndPassesPacketsOnButNotComments)
{
    make({server.address()});
    ASSERT_TRUE(reachReady());
    EXPECT_TRUE(link->sendLine("QQ1AB>APRS,qAR,QQ9IG-10:>x"));
    ASSERT_TRUE(standInReads(2));
    EXPECT_EQ(server.lines[1], "QQ1AB>APRS,qAR,QQ9IG-10:>x");
    server.inject("# a comment");
    server.inject("QQ2AB>APRS,TCPIP*,qAC,T2X::QQ1AB    :hi{1");
    // The comment went out before the packet, so once the packet is here the comment would have
    // arrived too. The exact comparison then shows that it was held back.
    ASSERT_TRUE(pumpUntil([&] { return !heardLines.empty(); }));
    EXPECT_EQ(heardLines, std::vector<std::string>{"QQ2AB>APRS,TCPIP*,qAC,T2X::QQ1AB    :hi{1"});
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AprsIsLink, UnverifiedIsToldOnceAndOnlyReceives)
{
    // Has to be set before the link starts, as the answer is given during the login.
    server.answer = AprsIsStandIn::Answer::Unverified;
    make({server.address()});
    ASSERT_TRUE(reachReady());
    // The link still becomes Ready, so the phase alone does not tell whether lines can be sent;
    // sendLine refuses them.
    EXPECT_FALSE(link->verified());
    EXPECT_FALSE(link->sendLine("QQ1AB>APRS,qAR,QQ9IG-10:>x"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("did not verify"), std::string::npos);
    // Once more after a reconnect: still not told again.
    server.closeClient();
    // The phase may still be Ready from the first connection, so the second accept is awaited as
    // well.
    ASSERT_TRUE(pumpUntil([&] { return server.accepted == 2 && link->phase() == Phase::Ready; }));
    EXPECT_EQ(messages.shown.size(), 2u); // the second is the loss of the link, not the login
    EXPECT_EQ(messages.shown[1].text.find("did not verify"), std::string::npos);
}

TEST_F(AprsIsLink, NothingIsSentOrKeptWhileDown)
{
    make({server.address()});
    EXPECT_FALSE(link->sendLine("QQ1AB>APRS,qAR,QQ9IG-10:>early"));
    ASSERT_TRUE(reachReady());
    ASSERT_TRUE(link->sendLine("QQ1AB>APRS,qAR,QQ9IG-10:>late"));
    ASSERT_TRUE(standInReads(2));
    // The condition never holds, so this pumps for the full 50 ms and gives a line kept from
    // before the login time to turn up.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(server.lines.size(), 2u);
    EXPECT_EQ(server.lines[1], "QQ1AB>APRS,qAR,QQ9IG-10:>late");
}

TEST_F(AprsIsLink, KeepaliveAfterThirtySecondsOfOurSilence)
{
    make({server.address()});
    ASSERT_TRUE(reachReady());
    clock.advance(29);
    pumpUntil([] { return false; }, 50);
    // Still only the login after 29 s; one second more completes the thirty.
    EXPECT_EQ(server.lines.size(), 1u);
    clock.advance(1);
    ASSERT_TRUE(standInReads(2));
    EXPECT_EQ(server.lines[1], "# Kestrin keepalive");
}

TEST_F(AprsIsLink, ASilentServerIsLeftAfterTwoMinutesAndToldOnce)
{
    make({server.address()});
    ASSERT_TRUE(reachReady());
    clock.advance(119);
    server.inject("# aprsc keepalive"); // a line, even a comment, is a sign of life
    // The comment must be read at 119 s, before the clock moves on, for the silence to count from
    // there.
    pumpUntil([] { return false; }, 50);
    clock.advance(119);
    pumpUntil([] { return false; }, 50);
    // By now 238 s have passed since the login, but only 119 s since the comment; the next second
    // makes it 120.
    EXPECT_EQ(emitted, "aor");
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return emitted.find('l') != std::string::npos; }));
    EXPECT_EQ(reason, "APRS-IS silent - reconnecting");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("sent nothing for 120 s"), std::string::npos);
    EXPECT_NE(errorLogText().find("sent nothing for 120 s"), std::string::npos);
    // Back after the reconnect delay, to the same server.
    ASSERT_TRUE(pumpUntil([&] { return server.accepted == 2 && link->phase() == Phase::Ready; }));
}

TEST_F(AprsIsLink, ServersAreTriedInTurn)
{
    // Nothing is expected to listen on port 1, so the connection is refused at once. The connect
    // timeout would take ten minutes.
    make({"127.0.0.1:1", server.address()});
    link->start();
    EXPECT_EQ(link->server(), "127.0.0.1:1");
    ASSERT_TRUE(pumpUntil([&] { return link->phase() == Phase::Ready; }));
    EXPECT_EQ(link->server(), server.address());
    // The failed try at the first server adds "af" before the "aor" of an ordinary login.
    EXPECT_EQ(emitted, "afaor");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Cannot reach the APRS-IS server 127.0.0.1:1"), std::string::npos);
    // After a loss the ring goes on: the first again.
    server.closeClient();
    // "afaor" has five letters, so a sixth shows that the loss has been noticed.
    ASSERT_TRUE(pumpUntil([&] { return emitted.size() > 5; }));
    ASSERT_TRUE(pumpUntil([&] { return link->server() == "127.0.0.1:1"; }));
}

} // namespace
