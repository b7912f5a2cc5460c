// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary byte streams, cut at arbitrary points, through the KISS intake and
// the frame handler; every repeat and answer must leave as one KISS data frame
// that reads back as one.
//
// Input: byte 0 holds the flags (bits 0-2: chunk count - 1; bit 3: monitor on;
// bit 4: a new link after the first chunk; bits 5-7: seconds between chunks);
// then two bytes per cut giving the chunk length; the rest is the stream.

#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "kiss/KissCode.h"
#include "network/DigiMessages.h"
#include "FuzzSupport.h"
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <cstdint>
#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

namespace {

class KissCheckingLink final : public ByteLink {
public:
    explicit KissCheckingLink(ErrorLog& log) : log(log) {}

    void send(const std::string& bytes) override
    {
        if (bytes.size() < 3 || bytes.front() != kiss::FEND || bytes.back() != kiss::FEND ||
            bytes.find(kiss::FEND, 1) != bytes.size() - 1)
            fail("fuzz_kiss_intake", "sent bytes are not one KISS frame");
        NullLink none;
        KissCode decoder(log, none);
        int decoded = 0;
        decoder.frames = [&](const ReceivedFrame&) { ++decoded; };
        decoder.ReceiveData(bytes);
        if (decoded != 1 || decoder.drops().total() != 0)
            fail("fuzz_kiss_intake", "sent frame does not read back as one frame");
    }

private:
    ErrorLog& log;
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
    KissCheckingLink link(ctx.errorLog);
    KissCode codec(ctx.errorLog, link);
    codec.MonitorOn = (flags & 0x08) != 0;
    codec.monitorLines = [](const std::string&) {};
    RepeatCheck repeats(codec, "fuzz_kiss_intake");
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, repeats, codec);
    FrameHandler handler(ctx, repeats, messages);
    repeats.watch(handler);
    codec.frames = [&](const ReceivedFrame& f) {
        if (f.Length < 1 || static_cast<size_t>(f.Length) > kiss::MaxFrameBytes || f.Port < 1 ||
            f.Port > KissCode::Ports)
            fail("fuzz_kiss_intake", "a frame outside the KISS limits was handed on");
        repeats.heard(f.Data, f.FrameType, f.PID);
        handler.AGWDecodedPacket(f.From, f.To, f.Via, f.Data, f.Length, f.FrameType, f.Port, f.PID);
    };

    uint64_t dropped = 0;
    readInCuts(input, [&](std::string_view piece, size_t cut) {
        codec.ReceiveData(piece);
        if (codec.drops().total() < dropped)
            fail("fuzz_kiss_intake", "a drop count went down");
        dropped = codec.drops().total();
        if (cut == 0 && (flags & 0x10) != 0) {
            codec.resetIntake();
            dropped = 0;
        }
        clock.time = clock.time.addSecs(flags >> 5);
    });
    return 0;
}
