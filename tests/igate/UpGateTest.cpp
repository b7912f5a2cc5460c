// SPDX-License-Identifier: GPL-3.0-or-later
// Heard frames, one row each: the line that goes up to APRS-IS, or why not.
#include "igate/UpGate.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrin;
using namespace kestrin::igate;

namespace {

// Hands heard frames to gateUp and compares its verdict with the row, either the exact line for
// APRS-IS or the reason for dropping the frame. One test body serves the whole table. Each row
// builds its own settings and gateUp gets all it needs as arguments, so rows share no state and
// can be added in any order. A gated line is the header and path as heard, then qAR, or qAO when
// the station does not transmit, then the igate's call and the info.
struct UpCase {
    const char* name;
    std::string From, To, Via, Data;
    std::string line; // the gated line; empty: dropped for `why`
    std::string why{};
    bool transmits = true;
    std::string filter{};
};

// Failures then show the row's name and not a dump of the struct, whose strings may hold control
// bytes.
void PrintTo(const UpCase& c, std::ostream* os)
{
    *os << c.name;
}

class GateUp : public ::testing::TestWithParam<UpCase> {};

TEST_P(GateUp, GatesOrSaysWhyNot)
{
    const UpCase& c = GetParam();
    UpSettings settings;
    settings.igateCall = "QQ9IG-10";
    // Both forms are needed by the table: one row is sent by QQ9IG, another was repeated by
    // QQ9IG-10.
    settings.ownCalls = {"QQ9IG-10", "QQ9IG"};
    settings.transmits = c.transmits;
    // An empty filter lets every frame through here, so rows without one test the other rules
    // alone.
    auto parsed = PacketFilter::parse(c.filter);
    ASSERT_TRUE(std::holds_alternative<PacketFilter>(parsed));
    // The settings hold a pointer into parsed, which must live until gateUp has returned.
    settings.filter = &std::get<PacketFilter>(parsed);
    const UpVerdict v = gateUp({c.From, c.To, c.Via, c.Data}, settings);
    // Both sides are std::string, so a NUL and the bytes after it are compared as well.
    EXPECT_EQ(v.line, c.line);
    if (c.line.empty()) {
        EXPECT_EQ(v.why, c.why);
    } else {
        // A gated line must come without a reason, so a caller never gets both.
        EXPECT_EQ(v.why, "");
    }
}

using namespace std::string_literals;

// TCPXX and its like stop a frame even when the element is unused, but only as a whole element:
// NOGATE-1 passes. The station's own call stops it only when marked used, as in QQ9IG-10*.
// Third-party packets are unwrapped until the info no longer starts with a brace:
// "}QQ3XY>APRS:}QQ5AB>APZ:>x" goes up as a packet from QQ5AB, and neither QQ2GW nor its path
// appears. An info with a NUL needs the s suffix, since a plain literal would end at the NUL when
// converted to std::string.
INSTANTIATE_TEST_SUITE_P(
    UpGate, GateUp,
    ::testing::Values(
        UpCase{"PlainPosition", "QQ1AB-9", "APRS", "WIDE1-1,WIDE2-1", "!4903.50N/07201.75W-",
               "QQ1AB-9>APRS,WIDE1-1,WIDE2-1,qAR,QQ9IG-10:!4903.50N/07201.75W-"},
        UpCase{"ReceiveOnlyIsqAO", "QQ1AB", "APRS", "", ">status", "QQ1AB>APRS,qAO,QQ9IG-10:>status", {}, false},
        UpCase{"UsedHopsKeepTheirMark", "QQ1AB", "APRS", "QQ2DG*,WIDE2-1", ">x", "QQ1AB>APRS,QQ2DG*,WIDE2-1,qAR,QQ9IG-10:>x"},
        // Bytes as heard, Mic-E's control bytes and an 8-bit comment included; cut at the first CR or LF.
        UpCase{"MicEBytesAsHeard", "QQ1AB", "T2SP0W", "", "`(_fn\"Oj/\x1c\xe9t\r\nmore"s,
               "QQ1AB>T2SP0W,qAR,QQ9IG-10:`(_fn\"Oj/\x1c\xe9t"s},
        UpCase{"CutAtLineFeed", "QQ1AB", "APRS", "", ">one\ntwo", "QQ1AB>APRS,qAR,QQ9IG-10:>one"},
        UpCase{"NulKept", "QQ1AB", "APRS", "", ">a\0b"s, "QQ1AB>APRS,qAR,QQ9IG-10:>a\0b"s},
        UpCase{"EmptyInfo", "QQ1AB", "APRS", "", "", "", "empty info"},
        UpCase{"NothingBeforeCr", "QQ1AB", "APRS", "", "\r>x", "", "empty info"},
        UpCase{"Query", "QQ1AB", "APRS", "", "?APRS?", "", "a generic query"},
        UpCase{"TcpIp", "QQ1AB", "APRS", "TCPIP*", ">x", "", "TCPIP in the path"},
        UpCase{"TcpXx", "QQ1AB", "APRS", "WIDE1-1,TCPXX", ">x", "", "TCPXX in the path"},
        UpCase{"NoGate", "QQ1AB", "APRS", "NOGATE,WIDE2-1", ">x", "", "NOGATE in the path"},
        UpCase{"RfOnly", "QQ1AB", "APRS", "QQ2DG*,RFONLY", ">x", "", "RFONLY in the path"},
        UpCase{"NoGateAsSsidIsNoMatch", "QQ1AB", "APRS", "NOGATE-1", ">x", "QQ1AB>APRS,NOGATE-1,qAR,QQ9IG-10:>x"},
        UpCase{"FromThisStation", "QQ9IG", "APRS", "WIDE2-1", ">x", "", "from this station"},
        UpCase{"RepeatedByThisStation", "QQ1AB", "APRS", "QQ9IG-10*,WIDE2-1", ">x", "", "sent by this station"},
        UpCase{"OwnCallNotYetUsed", "QQ1AB", "APRS", "QQ9IG-10,WIDE2-1", ">x",
               "QQ1AB>APRS,QQ9IG-10,WIDE2-1,qAR,QQ9IG-10:>x"},
        // Third party: the inner packet goes up, judged as if heard.
        UpCase{"ThirdPartyInnerGated", "QQ2GW", "APRS", "WIDE2-1", "}QQ3XY>APRS,QQ4DG*:>inner",
               "QQ3XY>APRS,QQ4DG*,qAR,QQ9IG-10:>inner"},
        UpCase{"ThirdPartyInnerWithoutPath", "QQ2GW", "APRS", "", "}QQ3XY>APRS:>inner", "QQ3XY>APRS,qAR,QQ9IG-10:>inner"},
        UpCase{"ThirdPartyInnerTcpIp", "QQ2GW", "APRS", "WIDE2-1", "}QQ3XY>APRS,TCPIP,QQ2GW*::QQ1AB    :hi",
               "", "TCPIP in the inner packet's path"},
        UpCase{"ThirdPartyTwiceUnwrapped", "QQ2GW", "APRS", "", "}QQ3XY>APRS:}QQ5AB>APRS,NOGATE:>x", "",
               "NOGATE in the inner packet's path"},
        UpCase{"ThirdPartyTwiceGated", "QQ2GW", "APRS", "", "}QQ3XY>APRS:}QQ5AB>APZ:>x", "QQ5AB>APZ,qAR,QQ9IG-10:>x"},
        UpCase{"ThirdPartyQuery", "QQ2GW", "APRS", "", "}QQ3XY>APRS:?APRS?", "", "a generic query"},
        UpCase{"ThirdPartyFromUs", "QQ2GW", "APRS", "", "}QQ9IG>APRS:>x", "", "the inner packet is from this station"},
        UpCase{"ThirdPartyEmpty", "QQ2GW", "APRS", "", "}QQ3XY>APRS:", "", "empty info"},
        UpCase{"ThirdPartyUnreadable", "QQ2GW", "APRS", "", "}garbage", "", "a third-party packet that cannot be read"},
        // A CR in the inner header would end the line on APRS-IS, and begin another of the sender's choosing.
        UpCase{"ThirdPartyHeaderWithCr", "QQ2GW", "APRS", "", "}QQ3XY>APRS,W\rQQ9IG>APRS:>forged", "",
               "a third-party packet that cannot be read"},
        UpCase{"ThirdPartyNoDestination", "QQ2GW", "APRS", "", "}QQ3XY>:x", "", "a third-party packet that cannot be read"},
        UpCase{"FilterPasses", "QQ1AB", "APRS", "", ">x", "QQ1AB>APRS,qAR,QQ9IG-10:>x", {}, true, "b/QQ1*"},
        UpCase{"FilterLeavesOut", "QQ7ZZ", "APRS", "", ">x", "", "left out by RfToIsFilter: no term matched (b/QQ1*)", true,
               "b/QQ1*"}));

} // namespace
