// SPDX-License-Identifier: GPL-3.0-or-later
// Lines from APRS-IS, one row each, after what the station heard before them:
// the frame that goes on the air, or why not.
#include "igate/DownGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::igate;

namespace {

// Checks what DownGate lets out on the air and the reason it gives for the rest. The gate
// remembers stations heard and frames sent, so a test first feeds it a history and then judges a
// line; times are passed in as seconds, and no clock runs. GateDown starts each row with a new
// gate, while DownSequence judges several lines on one gate, for rules that depend on earlier
// verdicts. Both go through judgeLine, and a judged line leaves its mark in the gate even when it
// is dropped, which is how a station becomes heard on APRS-IS.
constexpr qint64 Now = 1'000'000;

// The history of a row is listed oldest first and replayed in that order. The hops are used only
// for Rf and the data only for Sent; for Is, a status line is made up from the call.
struct Before {
    enum Kind { Rf, Is, Sent } kind;
    std::string call;
    qint64 secondsAgo;
    int hops = 0;
    std::string data{}; // Sent
};

// An empty filter passes nothing beyond what the message rules allow, so a row about other packets
// has to name one, such as "t/w".
struct DownCase {
    const char* name;
    std::vector<Before> before;
    std::string line;
    std::string data; // the third-party info sent; empty: dropped for `why`
    std::string why{};
    std::string filter{};
};

// GoogleTest finds this by its name and prints the row's name in a failure, not the raw bytes of
// the struct.
void PrintTo(const DownCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only the pointer is stored, so the filter must outlive the settings and each judgement made with
// them.
DownSettings settingsFor(const PacketFilter* filter)
{
    DownSettings s;
    s.igateCall = "QQ9IG-10";
    s.txPath = "WIDE1-1";
    s.filter = filter;
    return s;
}

DownVerdict judgeLine(DownGate& gate, const std::string& line, const DownSettings& s, qint64 now)
{
    const std::optional<IsPacket> packet = parseIsLine(line);
    // ASSERT_TRUE cannot be used in a function that returns a value. An unreadable line therefore
    // fails the test here and yields an empty verdict, and the optional is not dereferenced.
    EXPECT_TRUE(packet) << line;
    return packet ? gate.judge(*packet, s, now) : DownVerdict{};
}

class GateDown : public ::testing::TestWithParam<DownCase> {};

// The addressee field of a message is nine characters wide, so QQ1AB is followed by four spaces
// before the colon.
const std::string Message = "QQ2XY>APRS,TCPIP*,qAC,T2X::QQ1AB    :hello{01";
// The sender's path after TCPIP is dropped and the gate's own call, marked as used, takes its
// place; the info stays byte for byte.
const std::string Sent = "}QQ2XY>APRS,TCPIP,QQ9IG-10*::QQ1AB    :hello{01";

TEST_P(GateDown, SendsOrSaysWhyNot)
{
    const DownCase& c = GetParam();
    auto parsed = PacketFilter::parse(c.filter);
    ASSERT_TRUE(std::holds_alternative<PacketFilter>(parsed));
    // The settings point into parsed, which therefore has to stay in scope until the last
    // judgement.
    const DownSettings s = settingsFor(&std::get<PacketFilter>(parsed));
    DownGate gate;
    for (const Before& b : c.before) {
        if (b.kind == Before::Rf)
            gate.heardOnRf(b.call, b.hops, Now - b.secondsAgo);
        else if (b.kind == Before::Sent)
            gate.sentOnRf(b.call, b.data, Now - b.secondsAgo);
        else
            judgeLine(gate, b.call + ">APRS,TCPIP*,qAC,T2X:>here", s, Now - b.secondsAgo);
    }
    const DownVerdict v = judgeLine(gate, c.line, s, Now);
    EXPECT_EQ(v.Data, c.data);
    EXPECT_EQ(v.why, c.why);
    if (v.sent()) {
        EXPECT_EQ(v.To, "APZKES");
        EXPECT_EQ(v.Via, "WIDE1-1");
    }
}

// Many rows sit on either side of a limit. An addressee heard 1800 s ago still counts and one
// heard 1801 s ago does not; two hops pass and three do not. A sender heard 59 s ago, or the same
// message sent 59 s ago, holds the line back, while 60 s lets it go. FilterPassesWeather has no
// history at all: a packet the filter passes needs no addressee heard on the air.
INSTANTIATE_TEST_SUITE_P(
    DownGate, GateDown,
    ::testing::Values(
        DownCase{"HeardDirect", {{Before::Rf, "QQ1AB", 600}}, Message, Sent},
        DownCase{"HeardTwoHopsAway", {{Before::Rf, "QQ1AB", 600, 2}}, Message, Sent},
        DownCase{"HeardThreeHopsAway", {{Before::Rf, "QQ1AB", 600, 3}}, Message, "", "addressee heard 3 hops away"},
        DownCase{"NeverHeard", {}, Message, "", "addressee not heard on RF in the last 30 min"},
        DownCase{"HeardTooLongAgo", {{Before::Rf, "QQ1AB", 30 * 60 + 1}}, Message, "",
                 "addressee not heard on RF in the last 30 min"},
        DownCase{"HeardJustInTime", {{Before::Rf, "QQ1AB", 30 * 60}}, Message, Sent},
        DownCase{"HeardOnIsSince", {{Before::Rf, "QQ1AB", 600}, {Before::Is, "QQ1AB", 300}}, Message, "",
                 "addressee heard on APRS-IS since"},
        DownCase{"HeardOnIsBefore", {{Before::Is, "QQ1AB", 900}, {Before::Rf, "QQ1AB", 600}}, Message, Sent},
        DownCase{"SenderHeardOnRf", {{Before::Rf, "QQ1AB", 600}, {Before::Rf, "QQ2XY", 59}}, Message, "",
                 "sender heard on RF in the last minute"},
        DownCase{"SenderHeardOnRfEarlier", {{Before::Rf, "QQ1AB", 600}, {Before::Rf, "QQ2XY", 60}}, Message, Sent},
        DownCase{"TcpXx", {{Before::Rf, "QQ1AB", 600}}, "QQ2XY>APRS,TCPXX*,qAX,T2X::QQ1AB    :x", "",
                 "TCPXX in the path"},
        DownCase{"NoGate", {{Before::Rf, "QQ1AB", 600}}, "QQ2XY>APRS,NOGATE,qAC,T2X::QQ1AB    :x", "",
                 "NOGATE in the path"},
        DownCase{"RfOnly", {{Before::Rf, "QQ1AB", 600}}, "QQ2XY>APRS,RFONLY,qAC,T2X::QQ1AB    :x", "",
                 "RFONLY in the path"},
        DownCase{"QAx", {{Before::Rf, "QQ1AB", 600}}, "QQ2XY>APRS,TCPIP*,qAX,T2X::QQ1AB    :x", "", "qAX in the path"},
        // The digipeater repeated the same message a moment ago.
        DownCase{"RepeatedByTheDigipeater",
                 {{Before::Rf, "QQ1AB", 600}, {Before::Sent, "QQ2XY", 59, 0, ":QQ1AB    :hello{01"}}, Message, "",
                 "sent in the last 60 s"},
        DownCase{"RepeatedAMinuteAgo",
                 {{Before::Rf, "QQ1AB", 600}, {Before::Sent, "QQ2XY", 60, 0, ":QQ1AB    :hello{01"}}, Message, Sent},
        DownCase{"NoMessage", {{Before::Rf, "QQ2XY", 600}}, "QQ2XY>APRS,TCPIP*,qAC,T2X:>status", "",
                 "not a message, and not passed by IsToRfFilter"},
        DownCase{"FilterPassesWeather", {}, "QQ3WX>APRS,TCPIP*,qAC,T2X:_10090556c220s004g005t077",
                 "}QQ3WX>APRS,TCPIP,QQ9IG-10*:_10090556c220s004g005t077", {}, "t/w"},
        DownCase{"FilterLeavesOthers", {}, "QQ3WX>APRS,TCPIP*,qAC,T2X:>status", "",
                 "not a message, and not passed by IsToRfFilter", "t/w"}));

class DownSequence : public ::testing::Test {
protected:
    DownGate gate;
    PacketFilter none;
    // Points at the member above, a filter without terms, so positions and statuses get no help
    // from a filter in these tests.
    DownSettings s = settingsFor(&none);
};

TEST_F(DownSequence, TxLimitPerMinuteAndPerFiveMinutes)
{
    // Each message below goes to another of these stations with another text, so neither the rule
    // on unheard addressees nor the one on repeats can drop it.
    for (int n = 0; n < 20; ++n)
        gate.heardOnRf("QQ1A" + std::string(1, char('A' + n)), 0, Now - 60);
    auto message = [](int n) {
        return "QQ2XY>APRS,TCPIP*,qAC,T2X::QQ1A" + std::string(1, char('A' + n)) + "    :m" + std::to_string(n);
    };
    int n = 0;
    for (; n < 6; ++n)
        EXPECT_TRUE(judgeLine(gate, message(n), s, Now).sent()) << n;
    // The seventh within a minute is refused. It does not count as sent, or the fourth message of
    // the next loop would be refused too.
    EXPECT_EQ(judgeLine(gate, message(n++), s, Now + 59).why, "over TxLimit");
    // A minute on the per-minute limit is free again, until ten in five minutes.
    for (int k = 0; k < 4; ++k, ++n)
        EXPECT_TRUE(judgeLine(gate, message(n), s, Now + 60).sent()) << n;
    // The four sent at 60 s are a minute old by now, so only the ten within five minutes can be
    // the cause.
    EXPECT_EQ(judgeLine(gate, message(n++), s, Now + 120).why, "over TxLimit");
    // The first six are now 300 s old and no longer count, which leaves four.
    EXPECT_TRUE(judgeLine(gate, message(n++), s, Now + 300).sent());
}

TEST_F(DownSequence, CourtesyPositionOnceAfterAMessage)
{
    gate.heardOnRf("QQ1AB", 0, Now - 60);
    const std::string position = "QQ2XY>APRS,TCPIP*,qAC,T2X:!4903.50N/07201.75W-";
    EXPECT_FALSE(judgeLine(gate, position, s, Now).sent()); // no message yet
    ASSERT_TRUE(judgeLine(gate, Message, s, Now + 1).sent());
    // The status is dropped without using up the courtesy, as the position after it still goes
    // out.
    EXPECT_FALSE(judgeLine(gate, "QQ2XY>APRS,TCPIP*,qAC,T2X:>status", s, Now + 2).sent());
    EXPECT_EQ(judgeLine(gate, position, s, Now + 3).Data, "}QQ2XY>APRS,TCPIP,QQ9IG-10*:!4903.50N/07201.75W-");
    EXPECT_FALSE(judgeLine(gate, position, s, Now + 100).sent());
}

TEST_F(DownSequence, StatusCountsStationsHeardOnTheAirLately)
{
    gate.heardOnRf("QQ1AB", 0, Now - 30 * 60);
    gate.heardOnRf("QQ1CD", 2, Now - 60);
    gate.heardOnRf("QQ1EF", 0, Now - 30 * 60 - 1);
    judgeLine(gate, "QQ2XY>APRS,TCPIP*,qAC,T2X:>on APRS-IS only", s, Now);
    // QQ1AB counts at exactly 30 minutes and QQ1CD at two hops. QQ1EF is one second too old, and
    // QQ2XY was heard on APRS-IS only, which leaves 2.
    EXPECT_EQ(statusText(3, gate.heardOnRfWithin(30, Now)), "<IGATE,MSG_CNT=3,LOC_CNT=2");
}

TEST(HopsTaken, CountsUsedElementsAndWideCountdown)
{
    EXPECT_EQ(hopsTaken(""), 0);
    EXPECT_EQ(hopsTaken("WIDE1-1,WIDE2-2"), 0);
    // QQ5DG counts as one used hop, and WIDE2-1 has one of its two hops left, so it adds another.
    // WIDE2-2 above has both left and adds none.
    EXPECT_EQ(hopsTaken("QQ5DG*,WIDE2-1"), 2);
    EXPECT_EQ(hopsTaken("QQ5DG*,QQ6DG*"), 2);
    EXPECT_EQ(hopsTaken("WIDE1*,WIDE2-1"), 2);
}

} // namespace
