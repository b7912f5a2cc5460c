// SPDX-License-Identifier: GPL-3.0-or-later
#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {

// Checks the AX.25 encoder and decoder against each other and the encoder against fixed bytes.
// Each row is encoded, its layout checked, then decoded and compared with the expected frame.
// Further tests cover frames cut short and addresses that cannot be encoded.
struct RoundTrip {
    const char* name;
    std::string from, to, via, info;
    ax25::Frame expected;
};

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
    // Seven bytes for each address, one control and one protocol byte, then the info: "Plain" has
    // 14 + 2 + 6 = 22 bytes. Asserted first, because the loop below indexes into the bytes.
    ASSERT_EQ(bytes.size(), addressBytes + 2 + c.info.size());
    for (size_t i = 0; i < addressBytes; ++i)
        EXPECT_EQ(bytes[i] & 0x01, i == addressBytes - 1 ? 1 : 0) << "byte " << i;
    EXPECT_EQ(bytes.substr(addressBytes, 2), "\x03\xF0");

    EXPECT_EQ(ax25::decodeFrame(bytes), c.expected);
}

// Takes the destination first, as the frame carries it, whereas encodeUiFrame() takes the source
// first.
ax25::Frame ui(std::string to, std::string from, std::string via, std::string info, int addresses)
{
    return {std::move(to), std::move(from), std::move(via), "U", "\xF0", std::move(info), addresses};
}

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
    // Characters are shifted left by one bit, so 'A' (0x41) becomes 0x82 and a filling blank 0x40.
    // The seventh byte holds the SSID shifted likewise: 7 gives 0x0E, 1 with the repeated bit
    // gives 0x82, 2 with the end mark gives 0x05. The explicit length keeps the zero byte.
    const std::string expected = std::string("\x82\xA0\xA4\xA6\x40\x40\x00", 7) + // APRS
                                 std::string("\xA2\xA2\x62\x82\x84\x40\x0E", 7) + // QQ1AB-7
                                 std::string("\xAE\x92\x88\x8A\x62\x40\x82", 7) + // WIDE1-1*
                                 std::string("\xAE\x92\x88\x8A\x64\x40\x05", 7) + // WIDE2-2, the last
                                 "\x03\xF0!";
    EXPECT_EQ(ax25::encodeUiFrame("QQ1AB-7", "APRS", "WIDE1-1*,WIDE2-2", "!"), expected);
}

TEST(Ax25, FrameCutShortYieldsWhatCameBefore)
{
    // Three addresses take 21 bytes, so a cut at 10 leaves one whole address, and a cut at 22 just
    // adds the control byte. Without that byte the kind reads "I".
    const std::string whole = ax25::encodeUiFrame("QQ1AB", "APRS", "WIDE1-1", "x");
    EXPECT_EQ(ax25::decodeFrame(whole.substr(0, 10)), (ax25::Frame{"APRS", "", "", "I", "", "", 1}));
    EXPECT_EQ(ax25::decodeFrame(whole.substr(0, 21)), (ax25::Frame{"APRS", "QQ1AB", "WIDE1-1", "I", "", "", 3}));
    EXPECT_EQ(ax25::decodeFrame(whole.substr(0, 22)), (ax25::Frame{"APRS", "QQ1AB", "WIDE1-1", "U", "", "", 3}));
    EXPECT_EQ(ax25::decodeFrame(""), (ax25::Frame{"", "", "", "I", "", "", 0}));
}

TEST(Ax25, RefusesAddressesItCannotEncode)
{
    // An SSID above 15, a negative one and a control character. The last literal is split because
    // D and E would otherwise count as hex digits of the escape.
    for (const char* via : {"WIDE1-16", "WIDE1--1", "WI\x01" "DE"}) {
        try {
            ax25::encodeUiFrame("QQ1AB", "APRS", via, "x");
            ADD_FAILURE() << via << " was encoded";
        } catch (const Failure& refused) {
            EXPECT_NE(std::string(refused.what()).find(std::string("\"") + via + "\""), std::string::npos)
                << refused.what();
        }
    }
}

} // namespace
