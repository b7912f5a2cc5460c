// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/AGW_Code.h"
#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace kestrin;
using namespace kestrin::test;

namespace {

using namespace std::string_literals;

// Takes the place of the connection below the codec. One send() call becomes one element of sent,
// so a test can check the number of writes as well as their bytes; a frame written in two pieces
// would show as two elements.
class RecordingLink final : public ByteLink {
public:
    std::vector<std::string> sent;
    // Set by a test to make send() throw from then on, as a connection that has gone would.
    bool closed = false;
    void send(const std::string& bytes) override
    {
        // The check stands before push_back, so a refused send leaves sent unchanged.
        if (closed)
            throw Failure(Failure::ProtocolError, "Connection is not open");
        sent.push_back(bytes);
    }
};

// Every call in one list, so that the order across kinds shows.
class RecordingListener final : public AgwListener {
public:
    // Entries start with "K", "G" or "R" after the frame kind that led to the call, or read
    // "protocol error". Comparing the whole vector checks content, order and the absence of extra
    // calls at once.
    std::vector<std::string> calls;
    bool failNext = false; // the next raw frame's handler throws
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override
    {
        // The flag is cleared in the same step that reads it, so one frame fails and the one after
        // it is recorded. The throw comes before push_back, so the failed frame leaves no entry.
        if (std::exchange(failNext, false))
            throw Failure(Failure::Overflow, "handler failed");
        // Eight bytes hold " pid=F0" exactly: seven characters and the terminating NUL. The buffer
        // stays empty for a frame without a PID, so its entry has no pid part at all.
        char pid[8] = "";
        // Without the cast a PID of 0xF0 would be a negative number where char is signed, and
        // would be printed as FFFFFFF0, cut to the buffer.
        if (!PID.empty())
            std::snprintf(pid, sizeof pid, " pid=%02X", static_cast<unsigned char>(PID[0]));
        // Length is written beside the data because the two differ: it counts the raw frame's
        // bytes, not those of Data.
        calls.push_back("K " + From + ">" + To + " via[" + Via + "] data[" + Data + "] len=" + std::to_string(Length) +
                        " " + FrameType + pid + " port=" + std::to_string(Port));
    }
    void portInfoReceived(const std::string& text) override { calls.push_back("G " + text); }
    void versionReceived(const std::string& text) override { calls.push_back("R " + text); }
    void protocolError() override { calls.push_back("protocol error"); }
};

// Builds the 36-byte header by hand, so that the codec's output is checked against an independent
// layout: port at 0, kind at 4, the two calls at 8 and 18, the data length at 28. Nothing is cut
// here: a callFrom longer than ten characters would run into callTo, so callers pass names that
// fit. The port byte counts from 0, so 0 stands for port 1.
std::string header(char kind, uint32_t dataLen, const std::string& callFrom = "", const std::string& callTo = "",
                   unsigned char port = 0)
{
    std::string h(36, '\0');
    h[0] = static_cast<char>(port);
    h[4] = kind;
    h.replace(8, callFrom.size(), callFrom);
    h.replace(18, callTo.size(), callTo);
    // Lowest byte first: 70000 is 0x11170 and becomes 70 11 01 00.
    for (int i = 0; i < 4; ++i)
        h[28 + i] = static_cast<char>((dataLen >> (8 * i)) & 0xFF);
    return h;
}

// The length is taken from data, so header and data agree. Tests that need a false or oversized
// length call header() themselves.
std::string agwFrame(char kind, const std::string& data, const std::string& callFrom = "",
                     const std::string& callTo = "", unsigned char port = 0)
{
    return header(kind, static_cast<uint32_t>(data.size()), callFrom, callTo, port) + data;
}

// One address field of a raw frame: the callsign shifted left, then the SSID byte as given.
std::string field(std::string call, unsigned char ssidByte)
{
    // Pads a short call with spaces and cuts a long one, so the field has seven bytes whatever the
    // call's length.
    call.resize(6, ' ');
    std::string f;
    // The shift turns "A" (0x41) into 0x82 and the padding space (0x20) into 0x40. Bit 0 is left
    // clear, as it marks the last address when set in the SSID byte.
    for (char c : call)
        f += static_cast<char>(static_cast<unsigned char>(c) << 1);
    return f + static_cast<char>(ssidByte);
}

// Raw data of a received "K" frame: port byte, APRS > NOCALL-9 via WIDE1-1*, UI, "hi".
const std::string wellFormedRaw = "\x00"s + field("APRS", 0x60) + field("NOCALL", 0x72) + field("WIDE1", 0xE3) +
                                  "\x03\xF0hi";
// The length of 26 is the port byte, three addresses of 7 bytes, control, PID and the two bytes of
// "hi": 1 + 21 + 2 + 2. The port is not from the raw data but from byte 0 of the AGW header, so
// this text fits only frames sent with port byte 0.
const std::string wellFormedDecoded = "K NOCALL-9>APRS via[WIDE1-1*] data[hi] len=26 U pid=F0 port=1";

// A plain struct rather than a test class, so that the TEST_F class and the parameterized ones
// below can share it as a second base. Members are built in the order written: link and listener
// must stay above codec, which is constructed with them, and monitor above it too, so that it is
// still there while the codec goes.
struct CodecFixture : RecordsFixture {
    RecordingLink link;
    RecordingListener listener;
    std::vector<std::string> monitor;
    AGW_Code codec{ctx.errorLog, link, listener};

    CodecFixture()
    {
        // Collects the trace line by line; the tests compare these lines as exact text.
        codec.monitorLines = [this](const std::string& line) { monitor.push_back(line); };
        // The trace is on for each test unless the test turns it off itself.
        codec.ShowMonitor(true);
    }
};

class AgwCodec : public ::testing::Test, public CodecFixture {};

// The trace writes this line before and after an entry, so a traced frame adds two. The decoding
// tests count them to find how many frames were traced.
const std::string separator(100, '-');

// ---- Sending ----

TEST_F(AgwCodec, SendUIFrameWritesAUIFrameByteForByte)
{
    // Destination comes first on the air, then source, then the path. The SSID bytes show the bits
    // at work: 9 shifted left is 0x12, the used WIDE1-1* is 0x80 + 2 = 0x82, and the last address
    // WIDE2-1 is 2 + 1 = 0x03, its bit 0 ending the list.
    codec.SendUIFrame("NOCALL-9", "APRS", "WIDE1-1*,WIDE2-1", "hi", 1, "U");
    const std::string data = "\x00"
                             "\x82\xA0\xA4\xA6\x40\x40\x00"
                             "\x9C\x9E\x86\x82\x98\x98\x12"
                             "\xAE\x92\x88\x8A\x62\x40\x82"
                             "\xAE\x92\x88\x8A\x64\x40\x03"
                             "\x03\xF0hi"s;
    // Guards the literal itself: without its s suffix the string would end at the first NUL byte.
    // The sum is 1 + 4 * 7 + 2 + 2.
    ASSERT_EQ(data.size(), 33u);
    ASSERT_EQ(link.sent.size(), 1u);
    // The AGW header carries the calls as text with their SSID, unlike the shifted fields in the
    // data.
    EXPECT_EQ(link.sent[0], header('K', 33, "NOCALL-9", "APRS") + data);
}

// One call of SendUIFrame with port 1 and no information, and the address bytes it must give.
struct EncodeCase {
    const char* name;
    std::string From, To, Via;
    std::string addresses; // the data bytes after the port byte, up to the control byte
};

class AgwEncode : public ::testing::TestWithParam<EncodeCase>, public CodecFixture {};

TEST_P(AgwEncode, AddressFields)
{
    const auto& c = GetParam();
    codec.SendUIFrame(c.From, c.To, c.Via, "", 1, "U");
    ASSERT_EQ(link.sent.size(), 1u);
    const std::string& sent = link.sent[0];
    // Header, port byte, addresses, then control and PID, as the information is empty. This has to
    // be an ASSERT: the substr calls below rely on the length.
    ASSERT_EQ(sent.size(), 36 + 1 + c.addresses.size() + 2);
    EXPECT_EQ(sent.substr(37, c.addresses.size()), c.addresses);
    EXPECT_EQ(sent.substr(sent.size() - 2), "\x03\xF0");
}

// SSID 15 gives 0x1E, or 0x1F when its address is the last. In "C*,,D-2 " the empty element still
// takes a whole field, the star sets 0x80, and the space after D-2 does not disturb its SSID, 2 *
// 2 + 1 = 0x05. "B-2X" reads as 2, "C-1-5" as 1 and "A-" as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgwEncode,
    ::testing::Values(
        EncodeCase{"NoViaEndsOnTheSource", "NOCALL-15", "ABC", "",
                   "\x82\x84\x86\x40\x40\x40\x00"
                   "\x9C\x9E\x86\x82\x98\x98\x1F"s},
        EncodeCase{"SourceNotLastHasBitZeroClear", "NOCALL-15", "ABC", "WIDE1-1",
                   "\x82\x84\x86\x40\x40\x40\x00"
                   "\x9C\x9E\x86\x82\x98\x98\x1E"
                   "\xAE\x92\x88\x8A\x62\x40\x03"s},
        EncodeCase{"EmptyViaElementIsSixSpaces", "A", "B", "C*,,D-2 ",
                   field("B", 0x00) + field("A", 0x00) + field("C", 0x80) + field("", 0x00) + field("D", 0x05)},
        EncodeCase{"LongCallsignCutToSixAndNoCaseChange", "abcdefgh-3", "APRS", "",
                   field("APRS", 0x00) + field("abcdef", 0x07)},
        EncodeCase{"SsidIsTheLeadingNumberAfterTheFirstDash", "A-", "B-2X", "C-1-5",
                   field("B", 0x04) + field("A", 0x00) + field("C", 0x03)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgwCodec, HeaderCarriesPortAndCutsLongCallsToTheirField)
{
    // Port 3 is sent as byte 2, and the highest port, 256, as 0xFF in the second frame. The twelve
    // characters of the source are cut to the ten of its header field.
    codec.SendUIFrame("ABCDEFGHIJKL", "APRS", "", "", 3, "U");
    codec.SendUIFrame("A", "B", "", "", 256, "U");
    ASSERT_EQ(link.sent.size(), 2u);
    const std::string h = link.sent[0].substr(0, 36);
    EXPECT_EQ(h[0], '\x02');
    EXPECT_EQ(h.substr(8, 10), "ABCDEFGHIJ");
    // The comparison takes in the NUL padding, so leftover bytes after the call would fail it.
    EXPECT_EQ(h.substr(18, 10), "APRS\0\0\0\0\0\0"s);
    // 0x11 is 17 data bytes: the port byte, two addresses and control with PID. The last four
    // header bytes stay zero.
    EXPECT_EQ(h.substr(28, 8), "\x11\x00\x00\x00\x00\x00\x00\x00"s);
    EXPECT_EQ(link.sent[1][0], '\xFF');
}

TEST_F(AgwCodec, DataUpTo65535BytesIsSentAndLongerIsRefused)
{
    // The limit holds for the data as a whole and not for the information alone: 65535 - 17 leaves
    // 65518 characters that still pass.
    const size_t fixed = 1 + 14 + 2; // port byte, two addresses, control and PID
    codec.SendUIFrame("A", "B", "", std::string(65535 - fixed, 'x'), 1, "U");
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].substr(28, 4), "\xFF\xFF\x00\x00"s);

    // One byte more. The count of sent frames stays at 1, so the frame is refused whole and not
    // cut or sent in part.
    codec.SendUIFrame("A", "B", "", std::string(65536 - fixed, 'x'), 1, "U");
    EXPECT_EQ(link.sent.size(), 1u);
    EXPECT_NE(errorLogText().find("65536 data bytes, more than 65535"), std::string::npos);
}

// One call that must send nothing. The information "hi" is the same for each row.
struct RefusedCase {
    const char* name;
    std::string From, To, Via;
    int Port;
    std::string FrameKind;
    bool reported; // false: silently nothing, as for an empty From, To or FrameKind
};

class AgwRefused : public ::testing::TestWithParam<RefusedCase>, public CodecFixture {};

TEST_P(AgwRefused, SendsNothing)
{
    const auto& c = GetParam();
    codec.SendUIFrame(c.From, c.To, c.Via, "hi", c.Port, c.FrameKind);
    EXPECT_TRUE(link.sent.empty());
    const std::string logText = errorLogText();
    // Checked both ways: a refusal that should be reported must be in the log, and a silent one
    // must leave the log empty.
    if (c.reported)
        EXPECT_NE(logText.find("Frame not sent"), std::string::npos) << logText;
    else
        EXPECT_EQ(logText, "");
}

// 4294967297 is 2^32 + 1 and would pass as SSID 1 if it were cut to 32 bits. "WIDE2--1" has a
// number of -1 after its first dash. The literal "NO\x1F" "CALL" is in two parts because the C
// would otherwise be read as a further hex digit. Ports 0 and 257 lie just outside the valid range
// of 1 to 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgwRefused,
    ::testing::Values(RefusedCase{"EmptyFrom", "", "APRS", "", 1, "U", false},
                      RefusedCase{"EmptyTo", "NOCALL", "", "", 1, "U", false},
                      RefusedCase{"EmptyFrameKind", "NOCALL", "APRS", "", 1, "", false},
                      RefusedCase{"SourceSsid16", "NOCALL-16", "APRS", "", 1, "U", true},
                      RefusedCase{"HugeSsidDoesNotWrap", "NOCALL", "APRS-4294967297", "", 1, "U", true},
                      RefusedCase{"NegativeViaSsid", "NOCALL", "APRS", "WIDE1-1,WIDE2--1", 1, "U", true},
                      RefusedCase{"ControlCharacter", "NO\x1F" "CALL", "APRS", "", 1, "U", true},
                      RefusedCase{"CharacterAbove127", "NOCALL", "APR\x80", "", 1, "U", true},
                      RefusedCase{"ViaCharacter255", "NOCALL", "APRS", "WIDE1-1,\xFF", 1, "U", true},
                      RefusedCase{"Port0", "NOCALL", "APRS", "", 0, "U", true},
                      RefusedCase{"Port257", "NOCALL", "APRS", "", 257, "U", true},
                      RefusedCase{"NegativePort", "NOCALL", "APRS", "", -1, "U", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgwCodec, RequestsSendABareHeader)
{
    EXPECT_TRUE(codec.bRegisterCallsign("N0CALL-10"));
    // The 25 characters written from offset 8 would reach byte 32 and overwrite the data length at
    // 28 to 31. The cut leaves "N0CALL-10A".
    codec.UnregisterCallsign("N0CALL-10ABCDEFGHIJKLMNOP"); // cut to its field, clear of DataLen
    codec.EnableRawFrames();
    codec.requestVersion();
    codec.requestPortInfo();
    // The comparison fixes the order as well as the bytes, and shows that "X" and "x", like "k",
    // carry no data.
    EXPECT_EQ(link.sent, (std::vector<std::string>{header('X', 0, "N0CALL-10"), header('x', 0, "N0CALL-10A"),
                                                   header('k', 0), header('R', 0), header('G', 0)}));
}

TEST_F(AgwCodec, SendFailuresReachTheCaller)
{
    // A failing link differs from a refused argument: the codec logs the latter and returns, but
    // lets the link's exception through, so callers must expect it.
    link.closed = true;
    EXPECT_THROW(codec.SendUIFrame("NOCALL", "APRS", "", "hi", 1, "U"), Failure);
    EXPECT_THROW(codec.requestVersion(), Failure);
    EXPECT_THROW(codec.bRegisterCallsign("NOCALL"), Failure);
}

TEST_F(AgwCodec, SentFrameDecodesBackToItsTexts)
{
    // The bytes 0x01 and 0xFF show that information passes unchanged in both directions. Port 4
    // goes out as byte 3 and comes back as 4; the length is 1 + 4 * 7 + 2 + 5 = 36.
    codec.SendUIFrame("NOCALL-9", "APRS", "WIDE1-1*,WIDE2-1", "hi \x01\xFF", 4, "U");
    ASSERT_EQ(link.sent.size(), 1u);
    codec.ReceiveData(link.sent[0]);
    EXPECT_EQ(listener.calls,
              std::vector<std::string>{"K NOCALL-9>APRS via[WIDE1-1*,WIDE2-1] data[hi \x01\xFF] len=36 U pid=F0 port=4"});
}

// ---- Intake ----

TEST_F(AgwCodec, HeaderSplitOverTwoArrivals)
{
    // The cut at 20 falls inside the second call's field. The lower-case calls in the header do
    // not show in the result, since a "K" frame takes its addresses from the raw data.
    const std::string frame = agwFrame('K', wellFormedRaw, "nocall", "aprs");
    codec.ReceiveData(frame.substr(0, 20));
    EXPECT_TRUE(listener.calls.empty());
    codec.ReceiveData(frame.substr(20));
    EXPECT_EQ(listener.calls, std::vector<std::string>{wellFormedDecoded});
}

TEST_F(AgwCodec, DataSplitOverTwoArrivalsLeavesTheNextFrameInTheBuffer)
{
    const std::string first = agwFrame('G', std::string(30, 'p'));
    const std::string second = agwFrame('G', "next");
    // The whole header and 10 of the 30 data bytes: the length is known, but the frame must wait.
    codec.ReceiveData(first.substr(0, 36 + 10));
    EXPECT_TRUE(listener.calls.empty());
    // This arrival completes the first frame and brings five header bytes of the second, which
    // have to stay buffered until the rest comes.
    codec.ReceiveData(first.substr(36 + 10) + second.substr(0, 5));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"G " + std::string(30, 'p')});
    codec.ReceiveData(second.substr(5));
    EXPECT_EQ(listener.calls.back(), "G next");
}

// These constants are built from wellFormedRaw and must stay below it: globals of one source file
// are initialized from top to bottom. Between them the frames cover raw data, text that ends at a
// NUL, and a version of 7 and 0x41, that is 7.65.
const std::string threeFrames = agwFrame('K', wellFormedRaw) + agwFrame('G', "2;Port1;Port2;\0"s) +
                                agwFrame('R', "\x07\x00\x00\x00\x41\x00\x00\x00"s);
const std::vector<std::string> threeFramesHandled{wellFormedDecoded, "G 2;Port1;Port2;", "R 7.65"};

TEST_F(AgwCodec, SeveralFramesInOneArrivalAreAllHandledInOrder)
{
    codec.ReceiveData(threeFrames);
    EXPECT_EQ(listener.calls, threeFramesHandled);
}

TEST_F(AgwCodec, OneByteAtATime)
{
    // Makes the intake stop at each byte of headers and data, with three frames in a row to show
    // that it finds the next start again.
    for (char b : threeFrames)
        codec.ReceiveData(std::string(1, b));
    EXPECT_EQ(listener.calls, threeFramesHandled);
}

// The parameter is the number of bytes in the first of two arrivals.
class AgwSplit : public ::testing::TestWithParam<size_t>, public CodecFixture {};

// The second frame's version has 07 01 as its lower part, 0x0107 = 263, so a reader that takes one
// byte there would give 2.7.
const std::string twoFrames = agwFrame('K', wellFormedRaw) + agwFrame('R', "\x02\x00\x00\x00\x07\x01\x00\x00"s);

TEST_P(AgwSplit, TwoFramesCutAnywhere)
{
    codec.ReceiveData(twoFrames.substr(0, GetParam()));
    codec.ReceiveData(twoFrames.substr(GetParam()));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{wellFormedDecoded, "R 2.263"}));
}

// Range leaves out its end, hence the + 1. The frames have 62 and 44 bytes, so the cuts run from 0
// to 106; at both ends one arrival is empty and must change nothing.
INSTANTIATE_TEST_SUITE_P(EveryOffset, AgwSplit, ::testing::Range<size_t>(0, twoFrames.size() + 1));

TEST_F(AgwCodec, AFailingHandlerLeavesItsFrameConsumed)
{
    listener.failNext = true;
    // The exception ends ReceiveData before the "G" frame is handled, although its bytes are
    // already in the buffer.
    EXPECT_THROW(codec.ReceiveData(agwFrame('K', wellFormedRaw) + agwFrame('G', "left")), Failure);
    EXPECT_TRUE(listener.calls.empty());
    // The next arrival first delivers the waiting "left". Had the failed frame stayed in the
    // buffer, it would be decoded again here, ahead of the other two.
    codec.ReceiveData(agwFrame('R', "\x01\x00\x00\x00\x02\x00\x00\x00"s));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"G left", "R 1.2"}));
}

// Byte 0 of the header is 0x31, the character "1", on AGW port 49: a port like any other.
TEST_F(AgwCodec, Port50IsReadFromTheHeaderLikeAnyOther)
{
    codec.ReceiveData(agwFrame('K', wellFormedRaw, "", "", 0x31) + agwFrame('G', "next"));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{
                                  "K NOCALL-9>APRS via[WIDE1-1*] data[hi] len=26 U pid=F0 port=50", "G next"}));
}

TEST_F(AgwCodec, ResetIntakeDropsAPartialFrame)
{
    // 46 bytes are the header and 10 of 30 data bytes. Without the reset the codec would take the
    // first 20 bytes of the next frame for the missing data and lose step.
    codec.ReceiveData(agwFrame('G', std::string(30, 'p')).substr(0, 46));
    codec.resetIntake();
    codec.ReceiveData(agwFrame('K', wellFormedRaw));
    EXPECT_EQ(listener.calls, std::vector<std::string>{wellFormedDecoded});
}

// A length announced in a header, and whether the codec takes a frame of that length.
struct DataLenCase {
    uint32_t dataLen;
    bool accepted;
};

class AgwDataLen : public ::testing::TestWithParam<DataLenCase>, public CodecFixture {};

TEST_P(AgwDataLen, ReadAsUnsigned32BitsAndLimitedTo65535)
{
    const auto [dataLen, accepted] = GetParam();
    // Capped so that the row announcing 0xFFFFFFFF does not allocate 4 GB. The bytes that are sent
    // still exceed the limit in the refused rows.
    const std::string data(std::min<uint32_t>(dataLen, 70000), 'd');
    codec.ReceiveData(header('G', dataLen) + data);
    // Comes as an arrival of its own, so it shows that a refusal clears the buffer and the intake
    // starts afresh with the next bytes.
    codec.ReceiveData(agwFrame('K', wellFormedRaw));
    if (accepted) {
        ASSERT_EQ(listener.calls.size(), 2u);
        // The entry is "G " and the data, two characters more than the length.
        EXPECT_EQ(listener.calls[0].size(), 2 + dataLen);
        EXPECT_EQ(errorLogText(), "");
    } else {
        EXPECT_NE(errorLogText().find("announces " + std::to_string(dataLen) + " data bytes, more than 65535"),
                  std::string::npos);
        // One protocol error and no further call: the "d" bytes behind the refused header were not
        // read as headers.
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"protocol error", wellFormedDecoded}));
    }
    EXPECT_EQ(listener.calls.back(), wellFormedDecoded);
}

TEST_F(AgwCodec, FramesBeforeAnOversizedHeaderInTheSameReadAreHandled)
{
    // The frames before the bad header are delivered, but the good one behind it in the same read
    // is not: after a false length the codec cannot tell where a frame starts.
    codec.ReceiveData(agwFrame('K', wellFormedRaw) + agwFrame('G', "ports") + header('K', 70000) +
                      agwFrame('K', wellFormedRaw));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{wellFormedDecoded, "G ports", "protocol error"}));
}

// 40000 would be negative if read as a signed 16-bit number, and 0xFFFFFFFF as a signed 32-bit
// one. 0x01000005 would pass as 5 if the top byte were ignored.
INSTANTIATE_TEST_SUITE_P(Cases, AgwDataLen,
                         ::testing::Values(DataLenCase{40000, true}, DataLenCase{65535, true},
                                           DataLenCase{65536, false}, DataLenCase{0x01000005, false},
                                           DataLenCase{0xFFFFFFFF, false}));

// ---- Header fields and the trace ----

TEST_F(AgwCodec, ShortTraceShowsTheHeaderFields)
{
    // The second call fills its ten bytes without a NUL, so reading has to stop at the field's
    // end. Without data the whole trace is one line between the separators.
    codec.ReceiveData(header('x', 0, "NOCALL", "ABCDEFGHIJ", 0x02));
    EXPECT_EQ(monitor, (std::vector<std::string>{
                           separator, "Decoded  Port{3} Frame[x] <NOCALL> <ABCDEFGHIJ> {NO DATA}", separator}));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(AgwCodec, LongTraceShowsTheDecodedFrameAfterDispatch)
{
    // "IGNORED" must not show: the trace names the source decoded from the raw data, and the frame
    // type "U" in place of the kind "K". The port is still the header's, 0xFF + 1 = 256.
    codec.ReceiveData(agwFrame('K', wellFormedRaw, "IGNORED", "", 0xFF));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"K NOCALL-9>APRS via[WIDE1-1*] data[hi] len=26 U pid=F0 port=256"});
    EXPECT_EQ(monitor, (std::vector<std::string>{
                           separator, "DecodedF Port{256} Frame[U] <NOCALL-9> <APRS> Len=(26) Via : WIDE1-1*",
                           "Data: hi", separator}));
}

TEST_F(AgwCodec, UnknownKindsAreTracedOnly)
{
    // With no raw data to decode, the calls come from the header, the first in upper case and the
    // second empty.
    codec.ReceiveData(agwFrame('Y', "abc", "n0call"));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(monitor, (std::vector<std::string>{separator, "DecodedF Port{1} Frame[Y] <N0CALL> <> Len=(3) Via : ",
                                                 "Data: abc", separator}));
}

TEST_F(AgwCodec, NoTraceWhileTheMonitorIsOff)
{
    codec.ShowMonitor(false);
    // Switching the trace off must not touch the handling: the "K" frame still reaches the
    // listener.
    codec.ReceiveData(agwFrame('K', wellFormedRaw) + header('Y', 0));
    EXPECT_TRUE(monitor.empty());
    EXPECT_EQ(listener.calls.size(), 1u);
}

// ---- Raw frame decoding ----

struct DecodeCase {
    const char* name;
    std::string raw;     // data of the "K" frame, port byte first
    std::string decoded; // empty: refused, counted and traced as undecodable
};

// Runs the rows of raw frames; the trace and the counter are checked beside the listener's calls.
class AgwDecode : public ::testing::TestWithParam<DecodeCase>, public CodecFixture {};

// Each malformed frame is followed by a well-formed one, which must come through intact.
TEST_P(AgwDecode, DecodesOrDropsAndTheNextFrameIsIntact)
{
    const auto& c = GetParam();
    // The tested frame has port byte 1 and the well-formed one 0, so they show as ports 2 and 1
    // and cannot be mistaken for each other.
    codec.ReceiveData(agwFrame('K', c.raw, "hdrfrom", "hdrto", 1) + agwFrame('K', wellFormedRaw));
    const bool refused = c.decoded.empty();
    const std::vector<std::string> expected =
        refused ? std::vector<std::string>{wellFormedDecoded} : std::vector<std::string>{c.decoded, wellFormedDecoded};
    EXPECT_EQ(listener.calls, expected);
    // The codec is new for each row, so the counter gives exactly the frames refused here.
    EXPECT_EQ(codec.undecodable(), refused ? 1u : 0u);
    const auto drops = std::count_if(monitor.begin(), monitor.end(), [](const std::string& line) {
        return line.starts_with("AGW: 1 dropped, a frame on port 2 that does not decode: ");
    });
    EXPECT_EQ(drops, refused ? 1 : 0);
    // Shown once: no trace of the refused frame besides its drop line and its header.
    EXPECT_EQ(std::count(monitor.begin(), monitor.end(), separator), refused ? 2 : 4);
}

// The three differ in the SSID byte: 0x60 is SSID 0, 0x72 is SSID 9 with more addresses to follow,
// and 0x73 is the same with bit 0 set, which ends the address list.
const std::string dest = field("APRS", 0x60);
const std::string src = field("NOCALL", 0x72);
const std::string srcLast = field("NOCALL", 0x73);

// Digipeater fields D1, D2 and so on; 0x61 in the last one ends the address list.
std::string manyDigis(int count)
{
    std::string fields;
    for (int i = 1; i <= count; ++i)
        fields += field("D" + std::to_string(i), static_cast<unsigned char>(i == count ? 0x61 : 0x60));
    return fields;
}

// The low bits of the control byte choose the type: 0x03 and 0x13 end in 11 and are U, 0x01 ends
// in 01 and is S, 0x10 ends in 0 and is I. S has no PID, so 0xF0 belongs to its data. A frame that
// ends after the control byte is accepted without a PID, one that ends before it is refused. In
// "LastBitInsideAField" 0x9D has bit 0 set in the first byte of the source, not in its SSID byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgwDecode,
    ::testing::Values(
        DecodeCase{"RepeatedSsid1EndsTheScan", "\x00"s + dest + src + field("WIDE1", 0xE3) + field("WIDE2", 0x65) + "x",
                   // the fourth field's bytes are control, PID and information
                   "K NOCALL-9>APRS via[WIDE1-1*] data[" + field("WIDE2", 0x65).substr(2) + "x] len=30 I pid=92 port=2"},
        DecodeCase{"ControlU", "\x00"s + dest + srcLast + "\x03\xF0z", "K NOCALL-9>APRS via[] data[z] len=18 U pid=F0 port=2"},
        DecodeCase{"ControlS", "\x00"s + dest + srcLast + "\x01\xF0z", "K NOCALL-9>APRS via[] data[\xF0z] len=18 S port=2"},
        DecodeCase{"ControlI", "\x00"s + dest + srcLast + "\x10\xF0z", "K NOCALL-9>APRS via[] data[z] len=18 I pid=F0 port=2"},
        DecodeCase{"ControlUWithPollBit", "\x00"s + dest + srcLast + "\x13", "K NOCALL-9>APRS via[] data[] len=16 U port=2"},
        DecodeCase{"EightDigipeaters", "\x00"s + dest + src + manyDigis(8) + "\x03\xF0",
                   "K NOCALL-9>APRS via[D1,D2,D3,D4,D5,D6,D7,D8] data[] len=73 U pid=F0 port=2"},
        DecodeCase{"NineDigipeaters", "\x00"s + dest + src + manyDigis(9) + "\x03\xF0", ""},
        DecodeCase{"LowerCaseSource", "\x00"s + dest + field("nocall", 0x73) + "\x03\xF0z", ""},
        DecodeCase{"CommaInAPath", "\x00"s + dest + src + field(",WIDE7", 0x6F) + "\x03\xF0z", ""},
        DecodeCase{"OnlyThePortByte", "\x00"s, ""},
        DecodeCase{"EndsInsideTheDestination", "\x00\x82\xA0\xA4"s, ""},
        DecodeCase{"EndsInsideTheSource", "\x00"s + dest + "\x9C\x9E", ""},
        DecodeCase{"EndsInsideADigipeater", "\x00"s + dest + src + field("WIDE1", 0x62) + "\xAE\x92", ""},
        DecodeCase{"EndsBeforeTheControlByte", "\x00"s + dest + srcLast, ""},
        DecodeCase{"EndsBeforeThePid", "\x00"s + dest + srcLast + "\x03", "K NOCALL-9>APRS via[] data[] len=16 U port=2"},
        DecodeCase{"LastBitInsideAField", "\x00"s + dest + "\x9D\x03\xF0z", ""},
        DecodeCase{"AllBytes255", "\x00"s + std::string(40, '\xFF'), ""},
        DecodeCase{"NoLastBitAtAll", "\x00"s + dest + src + std::string(14, '\x40'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgwCodec, EveryByteValueInEveryPositionIsSafe)
{
    // Positions 0 to 23 are the port byte, the three addresses, control and PID. The information
    // behind them is left alone.
    for (int position = 0; position < 24; ++position) {
        for (int value = 0; value < 256; ++value) {
            std::string raw = wellFormedRaw;
            raw[position] = static_cast<char>(value);
            // A frame either reaches the listener or is counted as undecodable, so the sum must
            // grow by one for each frame whatever the changed byte does.
            const size_t before = listener.calls.size() + codec.undecodable();
            // The changed byte is tried as the last one of a cut frame and then within the whole
            // frame, so reads past the end have a chance to show.
            codec.ReceiveData(agwFrame('K', raw.substr(0, position + 1)) + agwFrame('K', raw));
            ASSERT_EQ(listener.calls.size() + codec.undecodable(), before + 2)
                << "position " << position << " value " << value;
        }
    }
    codec.ReceiveData(agwFrame('K', wellFormedRaw));
    EXPECT_EQ(listener.calls.back(), wellFormedDecoded);
}

// ---- Answers ----

struct AnswerCase {
    const char* name;
    std::string frame;
    std::vector<std::string> calls;
};

// Feeds whole answers from the engine and compares what reaches the listener.
class AgwAnswer : public ::testing::TestWithParam<AnswerCase>, public CodecFixture {};

TEST_P(AgwAnswer, ReachesTheListener)
{
    codec.ReceiveData(GetParam().frame);
    EXPECT_EQ(listener.calls, GetParam().calls);
}

// A version is two bytes at 0 and two at 4, lowest first; the 09 bytes between are filler that
// must not count, so FF FF and 00 01 read as 65535.256. Four bytes are too few and give no call,
// while empty port info still gives one. The kind is case-sensitive: "g" and "r" reach nobody.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgwAnswer,
    ::testing::Values(
        AnswerCase{"PortInfoUpToTheNul", agwFrame('G', "2;Port1 first radio;Port2 second radio;\0junk"s),
                   {"G 2;Port1 first radio;Port2 second radio;"}},
        AnswerCase{"PortInfoWithoutNul", agwFrame('G', "1;Port1"), {"G 1;Port1"}},
        AnswerCase{"PortInfoEmpty", agwFrame('G', ""), {"G "}},
        AnswerCase{"Version", agwFrame('R', "\x07\x00\x00\x00\x41\x00\x00\x00"s), {"R 7.65"}},
        AnswerCase{"VersionBothBytes", agwFrame('R', "\xFF\xFF\x09\x09\x00\x01\x09\x09"s), {"R 65535.256"}},
        AnswerCase{"ShortVersionIgnored", agwFrame('R', "\x07\x00\x00\x00"s), {}},
        AnswerCase{"EveryVersionAnswer",
                   agwFrame('R', "\x01\x00\x00\x00\x02\x00\x00\x00"s) + agwFrame('R', "\x03\x00\x00\x00\x04\x00\x00\x00"s),
                   {"R 1.2", "R 3.4"}},
        AnswerCase{"LowerCaseKindsDiffer", agwFrame('g', "1;Port1") + agwFrame('r', std::string(8, '\x01')), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The data of an "X" answer to a registration, and whether it means a refusal.
struct RegistrationCase {
    const char* name;
    std::string data;
    bool refused;
};

class AgwRegistration : public ::testing::TestWithParam<RegistrationCase>, public CodecFixture {};

TEST_P(AgwRegistration, RefusalIsTracedAndLogged)
{
    const auto& c = GetParam();
    // The call stands in the header in lower case; both messages must show it in upper case.
    codec.ReceiveData(agwFrame('X', c.data, "n0call-1"));
    const std::string refusal = "Callsign N0CALL-1 refused by the AGW engine";
    const bool traced = std::find(monitor.begin(), monitor.end(), refusal) != monitor.end();
    EXPECT_EQ(traced, c.refused);
    EXPECT_EQ(errorLogText().find("The AGW engine refused to register the callsign N0CALL-1") != std::string::npos,
              c.refused);
}

// The last byte decides: 01 00 is a refusal though it starts with 1. An answer without data is not
// taken as one.
INSTANTIATE_TEST_SUITE_P(Cases, AgwRegistration,
                         ::testing::Values(RegistrationCase{"LastByte0", "\x00"s, true},
                                           RegistrationCase{"LastByte0AfterOthers", "\x01\x00"s, true},
                                           RegistrationCase{"LastByte1", "\x01"s, false},
                                           RegistrationCase{"NoData", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
