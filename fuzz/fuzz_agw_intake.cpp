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
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace kestrin;
using namespace kestrin::test;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_agw_intake: %s\n", what);
    std::abort();
}

class CountingListener final : public AgwListener {
public:
    int decoded = 0;
    void AGWDecodedPacket(const std::string&, const std::string&, const std::string&, const std::string&, int,
                          const std::string&, int) override
    {
        ++decoded;
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

class NullLink final : public AgwLink {
public:
    void send(const std::string&) override {}
};

// Everything the codec sends must be one whole frame that decodes back as one.
class CheckingLink final : public AgwLink {
public:
    explicit CheckingLink(ErrorLog& log) : log(log) {}

    void send(const std::string& bytes) override
    {
        if (bytes.size() < 36)
            fail("sent frame shorter than its header");
        uint32_t dataLen = 0;
        for (int i = 0; i < 4; ++i)
            dataLen |= uint32_t(static_cast<unsigned char>(bytes[28 + i])) << (8 * i);
        if (dataLen > 65535 || dataLen != bytes.size() - 36)
            fail("sent DataLen does not match the data");
        if (bytes[4] != 'K')
            return;
        NullLink none;
        CountingListener listener;
        AGW_Code decoder(log, none, listener);
        decoder.ReceiveData(bytes);
        if (listener.decoded != 1)
            fail("sent raw frame does not decode back as one frame");
    }

private:
    ErrorLog& log;
};

void configure(Context& ctx)
{
    DigiSettings& s = ctx.settings;
    s.Enabled = true;
    s.EnableWide = true;
    s.EnableTrace = true;
    s.Callsign = "N0CALL";
    s.Alias = "RELAY";
    s.SubAlias = "KDIGI";
    s.Dupe = 9;
    s.Log = false;
    s.Buffer = 20;
    s.DigiTxPath = "WIDE2-2";
    s.Latitude = "51.30.00N";
    s.Longitude = "000.10.00W";
    s.RemoteCommandFrom = {"AB1CD"};
    ctx.portEnabled.fill(true);
    ctx.rules[0] = "+*";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    const unsigned flags = static_cast<unsigned char>(input[0]);
    const size_t cuts = flags & 0x07;
    const size_t streamStart = std::min(size, 1 + 2 * cuts);
    const std::string stream = input.substr(streamStart);

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    configure(ctx);
    CheckingLink link(ctx.errorLog);
    ForwardingListener listener;
    AGW_Code codec(ctx.errorLog, link, listener);
    codec.ShowMonitor((flags & 0x08) != 0);
    codec.monitorLines = [](const std::string&) {};
    DigiMessages messages(ctx, codec, codec);
    RecordingView view; // held to Buffer rows by the handler
    const ViewOptions options;
    FrameHandler handler(ctx, codec, messages, view, options);
    listener.handler = &handler;

    size_t at = 0;
    for (size_t cut = 0; cut <= cuts; ++cut) {
        size_t length = stream.size() - at;
        if (cut < cuts && 2 + 2 * cut < streamStart) {
            const size_t chosen = static_cast<unsigned char>(input[1 + 2 * cut]) |
                                  static_cast<size_t>(static_cast<unsigned char>(input[2 + 2 * cut])) << 8;
            length = chosen % (length + 1);
        }
        codec.ReceiveData(stream.substr(at, length));
        at += length;
        if (cut == 0 && (flags & 0x10) != 0)
            codec.resetIntake();
        clock.time = clock.time.addSecs(flags >> 5);
    }
    return 0;
}
