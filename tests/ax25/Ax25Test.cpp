// SPDX-License-Identifier: GPL-3.0-or-later
#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

// Drives the AX.25 UI frame encoder and the frame decoder through tables of cases. Round trips
// encode four texts, check the layout of the bytes and decode them again, while one test holds the
// encoder alone against fixed bytes. Refusals feed damaged or unusable addresses to decodeFrame
// and want a reason in Refused; several come from the encoder itself, which lets through callsigns
// that the decoder turns down. Controls put other control bytes behind a valid address block, and
// the last test wants a Failure that quotes the address.
struct RoundTrip {
    const char* name;
    std::string from, to, via, info;
    ax25::Frame expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure, where it could otherwise show only the struct's bytes.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class Ax25RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Ax25RoundTrip, DecodesWhatWasEncoded)
{
    const RoundTrip& c = GetParam();
    const std::string bytes = ax25::encodeUiFrame(c.from, c.to, c.via, c.info);

    // Only the last address field carries the end mark.
    const size_t addressBytes = 7 * static_cast<size_t>(c.expected.Addresses);
    // An address takes 7 bytes, then come one control and one PID byte: "Plain" has 2 addresses
    // and 6 info bytes, so 14 + 2 + 6 = 22. This is an assertion because the indexing below would
    // run past the end of a shorter string.
    ASSERT_EQ(bytes.size(), addressBytes + 2 + c.info.size());
    for (size_t i = 0; i < addressBytes; ++i)
        EXPECT_EQ(bytes[i] & 0x01, i == addressBytes - 1 ? 1 : 0) << "byte " << i;
    EXPECT_EQ(bytes.substr(addressBytes, 2), "\x03\xF0");

    EXPECT_EQ(ax25::decodeFrame(bytes), c.expected);
}

// Takes the destination before the source, as the Frame fields are ordered, whereas RoundTrip
// lists the source first.
ax25::Frame ui(std::string to, std::string from, std::string via, std::string info, int addresses)
{
    return {std::move(to), std::move(from), std::move(via), "U", "\xF0", std::move(info), addresses, ""};
}

// In SsidZeroIsNotWritten the decoded text differs from the input: QQ1AB-0 comes back as QQ1AB.
// BinaryInfo states its length, since a plain literal would end at the leading NUL.
INSTANTIATE_TEST_SUITE_P(
    Frames, Ax25RoundTrip,
    ::testing::Values(
        RoundTrip{"Plain", "QQ1AB", "APRS", "", ">hello", ui("APRS", "QQ1AB", "", ">hello", 2)},
        RoundTrip{"Ssids", "QQ1ABC-15", "APRS-1", "WIDE2-2", "x", ui("APRS-1", "QQ1ABC-15", "WIDE2-2", "x", 3)},
        RoundTrip{"SsidZeroIsNotWritten", "QQ1AB-0", "APRS", "WIDE1-0", "x", ui("APRS", "QQ1AB", "WIDE1", "x", 3)},
        RoundTrip{"RepeatedBits", "QQ1AB", "APRS", "QQ3EF-1*,WIDE1*,WIDE2-1", "x",
                  ui("APRS", "QQ1AB", "QQ3EF-1*,WIDE1*,WIDE2-1", "x", 5)},
        RoundTrip{"EightDigipeaters", "QQ1AB", "APRS", "D1,D2*,D3,D4-4,D5,D6-15*,D7,D8", "x",
                  ui("APRS", "QQ1AB", "D1,D2*,D3,D4-4,D5,D6-15*,D7,D8", "x", 10)},
        RoundTrip{"EmptyInfo", "QQ1AB", "APRS", "WIDE1-1", "", ui("APRS", "QQ1AB", "WIDE1-1", "", 3)},
        RoundTrip{"BinaryInfo", "QQ1AB", "APRS", "", std::string("\x00\xFF\x03", 3),
                  ui("APRS", "QQ1AB", "", std::string("\x00\xFF\x03", 3), 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixed bytes, so that an encoder and a decoder wrong in the same way do not pass.
TEST(Ax25, EncodesTheFieldsOnTheAir)
{
    // Characters are shifted left by one bit, so A, 0x41, is sent as 0x82 and the padding blank,
    // 0x20, as 0x40. The seventh byte holds the SSID from bit 1 up: 7 gives 0x0E, the repeated
    // WIDE1-1* gives 0x80 + 2 = 0x82, and the last WIDE2-2 gives 4 + 1 = 0x05 with the end mark.
    // The stated length keeps the NUL that ends the first field.
    const std::string expected = std::string("\x82\xA0\xA4\xA6\x40\x40\x00", 7) + // APRS
                                 std::string("\xA2\xA2\x62\x82\x84\x40\x0E", 7) + // QQ1AB-7
                                 std::string("\xAE\x92\x88\x8A\x62\x40\x82", 7) + // WIDE1-1*
                                 std::string("\xAE\x92\x88\x8A\x64\x40\x05", 7) + // WIDE2-2, the last
                                 "\x03\xF0!";
    EXPECT_EQ(ax25::encodeUiFrame("QQ1AB-7", "APRS", "WIDE1-1*,WIDE2-2", "!"), expected);
}

struct Refusal {
    const char* name;
    std::string bytes;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

std::string uiBytes(const std::string& from, const std::string& to, const std::string& via)
{
    return ax25::encodeUiFrame(from, to, via, "x");
}

// The frame with one byte of its addresses replaced.
std::string withByte(std::string bytes, size_t at, char b)
{
    // The position counts from 0 over the whole frame, 0 to 6 being the destination and 7 to 13
    // the source. It must be below the length, as the index is not checked.
    bytes[at] = b;
    return bytes;
}

class Ax25Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Ax25Refusals, AreNoFrame)
{
    const ax25::Frame decoded = ax25::decodeFrame(GetParam().bytes);
    // A refusal is reported in the returned Frame, not thrown, so an empty Refused means the bytes
    // were accepted; the addresses read are then shown.
    EXPECT_NE(decoded.Refused, "") << decoded.To << ">" << decoded.From << "," << decoded.Via;
}

// With one digipeater the addresses end after 21 bytes: a cut at 20 loses part of the last one, a
// cut at 21 leaves no control byte. The byte 0xA3 is a shifted Q, 0xA2, with the end mark set
// inside a callsign.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Ax25Refusals,
    ::testing::Values(
        Refusal{"Nothing", ""}, Refusal{"CutInsideTheDestination", uiBytes("QQ1AB", "APRS", "").substr(0, 10)},
        Refusal{"NoSource", withByte(uiBytes("QQ1AB", "APRS", "").substr(0, 7), 6, '\x01')},
        Refusal{"CutInsideADigipeater", uiBytes("QQ1AB", "APRS", "WIDE1-1").substr(0, 20)},
        Refusal{"NoControlByte", uiBytes("QQ1AB", "APRS", "WIDE1-1").substr(0, 21)},
        Refusal{"CommaInTheSource", uiBytes("QQ,1S", "APRS", "")}, Refusal{"CommaInADigipeater", uiBytes("QQ1AB", "APRS", ",WIDE7-7")},
        Refusal{"StarInADigipeater", uiBytes("QQ1AB", "APRS", "Q*Q")}, Refusal{"LowerCase", uiBytes("qq1ab", "APRS", "")},
        Refusal{"EmptySource", uiBytes("", "APRS", "WIDE1-1")}, Refusal{"EmptyDestination", uiBytes("QQ1AB", "", "")},
        Refusal{"EmptyDigipeater", uiBytes("QQ1AB", "APRS", "WIDE1-1,,WIDE2-1")},
        Refusal{"InnerBlank", uiBytes("QQ 1AB", "APRS", "")}, Refusal{"LeadingBlank", uiBytes(" QQ1AB", "APRS", "")},
        Refusal{"CarriageReturn", withByte(uiBytes("QQ1AB", "APRS", ""), 9, '\r' << 1)},
        Refusal{"LineFeed", withByte(uiBytes("QQ1AB", "APRS", ""), 0, '\n' << 1)},
        Refusal{"Nul", withByte(uiBytes("QQ1AB", "APRS", ""), 10, '\0')},
        Refusal{"AboveAscii", withByte(uiBytes("QQ1AB", "APRS", ""), 8, '\xE9')},
        Refusal{"EndMarkInsideACallsign", withByte(uiBytes("QQ1AB", "APRS", "WIDE1-1"), 7, '\xA3')},
        Refusal{"NineDigipeaters", uiBytes("QQ1AB", "APRS", "D1,D2,D3,D4,D5,D6,D7,D8,D9")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Control {
    const char* name;
    std::string afterAddresses; // control, PID and info
    std::string kind, pid, info;
};

class Ax25Controls : public ::testing::TestWithParam<Control> {};

// Only I and UI frames carry a PID; what follows another control byte is info.
TEST_P(Ax25Controls, ReadTheKindAndThePid)
{
    const Control& c = GetParam();
    // Three addresses of 7 bytes make 21; the cut drops the encoder's own control, PID and info
    // bytes, and the row's bytes take their place.
    const std::string addresses = uiBytes("QQ1AB", "APRS", "WIDE1-1").substr(0, 21);
    const ax25::Frame decoded = ax25::decodeFrame(addresses + c.afterAddresses);
    EXPECT_EQ(decoded.Refused, "");
    EXPECT_EQ(decoded.Kind, c.kind);
    EXPECT_EQ(decoded.PID, c.pid);
    EXPECT_EQ(decoded.Info, c.info);
    // APRS needs both the kind U and the PID 0xF0: UiNetRom has only the first, IFrame only the
    // second.
    EXPECT_EQ(ax25::isAprs(decoded.Kind, decoded.PID), c.kind == "U" && c.pid == "\xF0");
}

INSTANTIATE_TEST_SUITE_P(Bytes, Ax25Controls,
                         ::testing::Values(Control{"Ui", "\x03\xF0!", "U", "\xF0", "!"},
                                           Control{"UiWithPollBit", "\x13\xF0!", "U", "\xF0", "!"},
                                           Control{"UiNetRom", "\x03\xCF!", "U", "\xCF", "!"},
                                           Control{"UiEndingAfterItsControl", "\x03", "U", "", ""},
                                           Control{"IFrame", "\x10\xF0!", "I", "\xF0", "!"},
                                           Control{"ReceiverReady", "\x21", "S", "", ""},
                                           Control{"Sabm", "\x2F", "U", "", ""},
                                           Control{"TestWithInfo", "\xE3\xF0!", "U", "", "\xF0!"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ax25, RefusesAddressesItCannotEncode)
{
    // The last literal is split after \x01 because a hex escape takes in the hex digits that
    // follow it, here D and E.
    for (const char* via : {"WIDE1-16", "WIDE1--1", "WI\x01" "DE"}) {
        try {
            ax25::encodeUiFrame("QQ1AB", "APRS", via, "x");
            // Reached only when nothing was thrown; without it an encoder that accepts the address
            // would pass.
            ADD_FAILURE() << via << " was encoded";
        } catch (const Failure& refused) {
            EXPECT_NE(std::string(refused.what()).find(std::string("\"") + via + "\""), std::string::npos)
                << refused.what();
        }
    }
}

} // namespace
