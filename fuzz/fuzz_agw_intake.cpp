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

#include <cstdint>
#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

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
    ForwardingListener listener;
    AGW_Code codec(ctx.errorLog, link, listener);
    codec.ShowMonitor((flags & 0x08) != 0);
    codec.monitorLines = [](const std::string&) {};
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, codec, codec);
    FrameHandler handler(ctx, codec, messages);
    listener.handler = &handler;

    readInCuts(input, [&](std::string_view piece, size_t cut) {
        codec.ReceiveData(std::string(piece));
        if (cut == 0 && (flags & 0x10) != 0)
            codec.resetIntake();
        clock.time = clock.time.addSecs(flags >> 5);
    });
    return 0;
}
