// SPDX-License-Identifier: GPL-3.0-or-later
// What an APRS-IS server sends, read as the socket hands it over: every line
// comes out whole and within the limit, a packet's parts are pieces of its
// line, and whatever the IGate sends on the air is the line's packet behind
// a third-party header, never more often than TxLimit allows.
//
// Input: readInCuts' flags and cuts, then the stream; flag bit 3 turns IGateTx
// messages into stations heard on RF first, so that messages do go down.

#include "FuzzSupport.h"
#include "igate/AprsIsCode.h"
#include "igate/DownGate.h"
#include "igate/UpGate.h"

#include <string>

using namespace kestrin;
using namespace kestrin::fuzz;
using namespace kestrin::igate;

namespace {

bool within(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    const bool heardFirst = static_cast<unsigned char>(input[0]) & 0x08;
    LineSplitter splitter;
    DownGate down;
    PacketFilter none;
    DownSettings settings;
    settings.igateCall = "QQ9IG-10";
    settings.txPath = "WIDE1-1";
    settings.filter = &none;
    UpSettings up;
    up.igateCall = "QQ9IG-10";
    up.ownCalls = {"QQ9IG-10"};
    qint64 now = 1'000'000;
    int sent = 0;
    readInCuts(input, [&](std::string_view piece, size_t) {
        splitter.feed(piece, [&](std::string_view line) {
            if (line.size() > LineSplitter::MaxLine || line.find('\n') != std::string_view::npos)
                fail("fuzz_aprsis_lines", "a line past the limit or holding a LF");
            (void)parseLogResp(line);
            const std::optional<IsPacket> packet = parseIsLine(line);
            ++now;
            if (!packet)
                return;
            if (!within(packet->From, line) || !within(packet->To, line) || !within(packet->Via, line) ||
                !within(packet->Data, line) || packet->To.empty())
                fail("fuzz_aprsis_lines", "a packet's part is not a piece of its line");
            const UpVerdict v = gateUp({packet->From, packet->To, packet->Via, packet->Data}, up);
            if (v.gated() == !v.why.empty() || v.line.find_first_of("\r\n") != std::string::npos)
                fail("fuzz_aprsis_lines", "an upward verdict both gated and refused, or a line with CR or LF");
            if (heardFirst && packet->Data.size() > 10 && packet->Data[0] == ':')
                down.heardOnRf(std::string(packet->Data.substr(1, packet->Data.find(' ') - 1)), 0, now - 1);
            const DownVerdict d = down.judge(*packet, settings, now);
            if (d.sent()) {
                const std::string head = "}" + std::string(packet->From) + '>' + std::string(packet->To) + ",TCPIP,";
                if (!d.Data.starts_with(head) || !d.Data.ends_with(packet->Data) || !d.why.empty())
                    fail("fuzz_aprsis_lines", "a frame for the air that is not the line's packet");
                ++sent;
            }
        });
    });
    // Seconds pass one per line: no more than 10 in any 5 minutes, and the input spans few.
    if (sent > settings.perFiveMinutes * (1 + static_cast<int>((now - 1'000'000) / 300)))
        fail("fuzz_aprsis_lines", "more sent than TxLimit allows");
    return 0;
}
