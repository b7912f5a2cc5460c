// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/KissFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrin::kiss;
using namespace std::string_literals;

namespace {

// Feeds byte streams to the KISS deframer and checks the frames it hands over and the drops it
// counts, then checks the encoder against fixed bytes and against the deframer. Each table row is
// run whole, cut in two at every place and byte by byte, because a serial or TCP read can end
// anywhere, even between an escape byte and its partner. A Deframer keeps its open frame and its
// counts between feeds, so each run takes a new one.
struct FramingCase {
    const char* name;
    std::string stream;
    std::vector<std::string> frames; // unescaped, the command byte first
    DropCounts drops;
};

// Passes the reads in order to one deframer, so a frame may begin in one read and end in a later
// one. Each frame is copied into a string, as the view is only relied on during the callback.
std::vector<std::string> frames(Deframer& deframer, const std::vector<std::string_view>& reads)
{
    std::vector<std::string> taken;
    for (std::string_view read : reads)
        deframer.feed(read, [&](std::string_view frame) { taken.emplace_back(frame); });
    return taken;
}

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, AnyReadBoundaryGivesTheSameFramesAndDrops)
{
    const FramingCase& c = GetParam();
    {
        Deframer whole;
        EXPECT_EQ(frames(whole, {c.stream}), c.frames);
        EXPECT_EQ(whole.drops(), c.drops);
    }
    // Stops short of the full size so that neither part is empty: a stream of 6 bytes gives 5
    // cuts.
    for (size_t cut = 1; cut < c.stream.size(); ++cut) {
        Deframer split;
        const std::string_view s(c.stream);
        EXPECT_EQ(frames(split, {s.substr(0, cut), s.substr(cut)}), c.frames) << "cut at " << cut;
        EXPECT_EQ(split.drops(), c.drops) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < c.stream.size(); ++i)
        bytes.push_back(std::string_view(c.stream).substr(i, 1));
    Deframer byByte;
    EXPECT_EQ(frames(byByte, bytes), c.frames);
}

// The limit counts the command byte, here the first x, but not the FENDs around the frame.
const std::string longest(MaxFrameBytes, 'x');

// Literals are split after a hex escape where the next letter could be read as a hex digit:
// "\x00abc" would be one escape. The s suffix keeps the zero bytes, at which a plain C string
// would end. A frame counts under one reason only: the bad escape past the limit adds to
// oversized, not to badEscapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    testing::Values(
        FramingCase{"Plain", "\xC0\x00" "abc\xC0"s, {"\x00" "abc"s}, {}},
        FramingCase{"EscapesAtTheEdges", "\xC0\xDB\xDC" "ab\xDB\xDD\xC0"s, {"\xC0" "ab\xDB"s}, {}},
        FramingCase{"OnlyEscapes", "\xC0\xDB\xDD\xDB\xDC\xC0"s, {"\xDB\xC0"s}, {}},
        FramingCase{"EmptyFrame", "\xC0\xC0"s, {}, {}},
        FramingCase{"BackToBackFends", "\xC0\xC0\xC0\x00" "a\xC0\xC0\xC0\x10" "b\xC0"s, {"\x00" "a"s, "\x10" "b"s}, {}},
        FramingCase{"SharedFend", "\xC0\x00" "a\xC0\x00" "b\xC0"s, {"\x00" "a"s, "\x00" "b"s}, {}},
        FramingCase{"StrayBytesBeforeTheFirstFend", "xy\xC0\x00" "a\xC0"s, {"\x00" "a"s}, {.strayBytes = 2}},
        FramingCase{"UnclosedFrameIsHeld", "\xC0\x00" "abc"s, {}, {}},
        FramingCase{"BadEscapeDropsTheFrameOnly", "\xC0\x00" "a\xDB\x41" "b\xC0\x00" "c\xC0"s, {"\x00" "c"s},
                    {.badEscapes = 1}},
        FramingCase{"FendAfterFescEndsTheBrokenFrame", "\xC0\x00" "a\xDB\xC0\x00" "b\xC0"s, {"\x00" "b"s},
                    {.badEscapes = 1}},
        FramingCase{"LongestFrameIsTaken", "\xC0"s + longest + "\xC0"s, {longest}, {}},
        FramingCase{"OneByteMoreIsDroppedAndTheNextTaken", "\xC0"s + longest + "yz\xC0\x00" "a\xC0"s,
                    {"\x00" "a"s}, {.oversized = 1}},
        FramingCase{"AnEscapePastTheLimitGoesWithTheDroppedFrame", "\xC0"s + longest + "yz\xDB\x41w\xC0\x00" "a\xC0"s,
                    {"\x00" "a"s}, {.oversized = 1}}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST(KissEncoding, EscapesAndPutsThePortInTheHighNibble)
{
    EXPECT_EQ(encodeFrame(3, Command::Data, "\xC0" "a\xDB"s), "\xC0\x30\xDB\xDC" "a\xDB\xDD\xC0"s);
    EXPECT_EQ(encodeFrame(0, Command::TxDelay, "\x28"s), "\xC0\x01\x28\xC0"s);
    // Port 12 in the high nibble with command 0 gives 0xC0, so the command byte has to be escaped
    // like any other.
    EXPECT_EQ(encodeFrame(12, Command::Data, "a"s), "\xC0\xDB\xDC" "a\xC0"s) << "a command byte equal to FEND";
    const std::string payload = "\xC0\xDB\xDC\xDD\x00" "zz"s;
    Deframer deframer;
    EXPECT_EQ(frames(deframer, {encodeFrame(15, Command::Data, payload)}), std::vector<std::string>{"\xF0"s + payload});
}

TEST(KissDeframer, ResetStartsUnsynchronisedWithNoCounts)
{
    Deframer deframer;
    // Leaves two stray bytes counted and a frame open, so that reset has both to clear.
    deframer.feed("zz\xC0\x00" "ab"s, [](std::string_view) { FAIL() << "no frame is complete"; });
    deframer.reset();
    EXPECT_EQ(deframer.drops(), DropCounts{});
    // Had the open frame survived, "cd" would have joined "ab" and come out as a frame; instead
    // both bytes are stray again.
    EXPECT_EQ(frames(deframer, {"cd\xC0\x00" "e\xC0"s}), std::vector<std::string>{"\x00" "e"s});
    EXPECT_EQ(deframer.drops().strayBytes, 2u);
}

} // namespace
