// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary byte streams, cut at arbitrary points, through the AGW intake and the
// frame handler; every repeat and answer goes back through the same codec's encoder.
//
// Input: byte 0 holds the flags (bits 0-2: chunk count - 1; bit 3: monitor on;
// bit 4: a new connection after the first chunk; bits 5-7: seconds between
// chunks); then two bytes per cut giving the chunk length; the rest is the stream.

#include "agw/AGW_Code.h"
#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "network/DigiMessages.h"
#include "FuzzSupport.h"
#include "support/Fakes.h"
#include "support/ForwardingListener.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

namespace {

// Each decoded frame holds only well-formed addresses, as the decoder promises.
class CheckedListener final : public AgwListener {
public:
    FrameHandler* handler = nullptr;
    RepeatCheck* repeats = nullptr;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override
    {
        const auto wellFormed = [](const std::string& call) {
            return !call.empty() && std::ranges::all_of(call, [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            });
        };
        if (!wellFormed(From) || !wellFormed(To))
            fail("fuzz_agw_intake", "a malformed source or destination was handed on");
        repeats->heard(Data, FrameType, PID);
        handler->AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port, PID);
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    const unsigned flags = static_cast<unsigned char>(input[0]);

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    configure(ctx);
    CheckingLink link(ctx.errorLog, "fuzz_agw_intake");
    CheckedListener listener;
    AGW_Code codec(ctx.errorLog, link, listener);
    codec.ShowMonitor((flags & 0x08) != 0);
    codec.monitorLines = [](const std::string&) {};
    RepeatCheck repeats(codec, "fuzz_agw_intake");
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, repeats, codec);
    FrameHandler handler(ctx, repeats, messages);
    repeats.watch(handler);
    listener.handler = &handler;
    listener.repeats = &repeats;

    readInCuts(input, [&](std::string_view piece, size_t cut) {
        codec.ReceiveData(std::string(piece));
        if (cut == 0 && (flags & 0x10) != 0)
            codec.resetIntake();
        clock.time = clock.time.addSecs(flags >> 5);
    });
    return 0;
}
