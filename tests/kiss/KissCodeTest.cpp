// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/AGW_Code.h"
#include "ax25/Ax25.h"
#include "kiss/KissCode.h"
#include "support/RecordsFixture.h"

#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::test;
using namespace std::string_literals;

namespace {

// Runs the KISS codec in memory, with SentBytes as the wire that keeps every outgoing write and
// callbacks in the fixture that collect decoded frames and monitor lines. For receiving, framed
// bytes go into ReceiveData, and one test gives the same AX.25 frame to the AGW codec, with
// AgwFrames as its listener, and expects equal results. For sending, the bytes left in SentBytes
// are compared with a frame built by the encoder, and refusals are looked up in the error log.
class SentBytes final : public ByteLink {
public:
    std::vector<std::string> sent;
    void send(const std::string& bytes) override { sent.push_back(bytes); }
};

class AgwFrames final : public AgwListener {
public:
    std::vector<ReceivedFrame> frames;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override
    {
        // Filled by position: several neighbouring fields are strings, so a swapped pair would
        // still compile and only show up as a failed comparison.
        frames.push_back({From, To, Via, Data, Length, FrameType, Port, PID});
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

struct KissCodec : testing::Test, RecordsFixture {
    // Declared before codec, which is constructed with it, so it also outlives the codec.
    SentBytes link;
    KissCode codec{ctx.errorLog, link};
    std::vector<ReceivedFrame> frames;
    std::vector<std::string> monitor;

    KissCodec()
    {
        codec.frames = [this](const ReceivedFrame& f) { frames.push_back(f); };
        codec.monitorLines = [this](const std::string& line) { monitor.push_back(line); };
        codec.MonitorOn = true;
    }
};

// The frame heard on KISS port n reaches the station as it does from AGW port n.
TEST_F(KissCodec, AFrameReadsAsTheSameFrameOverAgw)
{
    const std::string raw = ax25::encodeUiFrame("QQ1AB-7", "APRS", "WIDE1-1*,WIDE2-1", "!5130.00N/00010.00W>\xC0\xDB");
    // KISS port 2 counts from 0, as does the 2 in the AGW header below; both come out as Port 3.
    codec.ReceiveData(kiss::encodeFrame(2, kiss::Command::Data, raw));

    SentBytes none;
    AgwFrames agwFrames;
    std::vector<std::string> agwMonitor;
    AGW_Code agw(ctx.errorLog, none, agwFrames);
    agw.monitorLines = [&](const std::string& line) { agwMonitor.push_back(line); };
    agw.ShowMonitor(true);
    std::string header(36, '\0');
    header[0] = 2;
    header[4] = 'K';
    const std::string data = "\x00"s + raw;
    // One byte is enough for the length here: 28 of addresses, 2 of control and PID and 22 of text
    // make 52, and the leading zero byte makes 53.
    header[28] = static_cast<char>(data.size());
    agw.ReceiveData(header + data);

    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames, agwFrames.frames);
    EXPECT_EQ(frames[0].Port, 3);
    EXPECT_EQ(frames[0].Via, "WIDE1-1*,WIDE2-1");
    EXPECT_EQ(monitor, agwMonitor);
    EXPECT_EQ(codec.drops().total(), 0u);
}

TEST_F(KissCodec, CommandsAreIgnoredAndNoiseIsCounted)
{
    const std::string raw = ax25::encodeUiFrame("QQ1AB", "APRS", "", "x");
    // The setting is skipped without being counted. The two cut frames count as undecodable: 10
    // bytes end inside the second 7-byte address, and 14 hold both addresses and nothing more.
    codec.ReceiveData(kiss::encodeFrame(0, kiss::Command::TxDelay, "\x20") + // a TNC's echo of a setting
                      kiss::encodeFrame(0, kiss::Command::Data, raw.substr(0, 10)) + // cut inside an address
                      kiss::encodeFrame(0, kiss::Command::Data, raw.substr(0, 14)) + // no control byte
                      kiss::encodeFrame(0, kiss::Command::Data, raw));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].From, "QQ1AB");
    EXPECT_EQ(codec.drops().undecodable, 2u);
    EXPECT_EQ(codec.drops().total(), 2u);
}

TEST_F(KissCodec, SendsDataFramesOnTheirPortAndRefusesPortsKissHasNot)
{
    codec.SendUIFrame("QQ1AB", "APRS", "WIDE2-1", "hi", 2, "U");
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], kiss::encodeFrame(1, kiss::Command::Data, ax25::encodeUiFrame("QQ1AB", "APRS", "WIDE2-1", "hi")));

    // The port is a 4-bit field on the wire, so 16 is the highest that fits, sent as 15.
    codec.SendUIFrame("QQ1AB", "APRS", "", "hi", 17, "U");
    EXPECT_EQ(link.sent.size(), 1u);
    EXPECT_NE(errorLogText().find("port 17 is outside 1 to 16"), std::string::npos);

    // The command byte, two 7-byte addresses, control and PID take 17 bytes, so this text makes
    // exactly 2048; one more x makes 2049 and is refused.
    codec.SendUIFrame("QQ1AB", "APRS", "", std::string(kiss::MaxFrameBytes - 17, 'x'), 1, "U");
    EXPECT_EQ(link.sent.size(), 2u) << "the longest frame a TNC may deliver";
    codec.SendUIFrame("QQ1AB", "APRS", "", std::string(kiss::MaxFrameBytes - 16, 'x'), 1, "U");
    EXPECT_EQ(link.sent.size(), 2u);
    EXPECT_NE(errorLogText().find("2049 bytes, more than 2048"), std::string::npos);
}

TEST_F(KissCodec, SendsOnlyTheParametersThatAreSet)
{
    // The unset persist leaves no frame with command 2 between commands 1 and 3.
    codec.sendParameters({.txDelay = 30, .persist = std::nullopt, .slotTime = 10});
    EXPECT_EQ(link.sent, (std::vector<std::string>{"\xC0\x01\x1E\xC0"s, "\xC0\x03\x0A\xC0"s}));
}

} // namespace
