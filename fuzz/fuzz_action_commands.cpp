// SPDX-License-Identifier: GPL-3.0-or-later
// "{{" message bodies through ActionCommands, from an allowed sender to the
// sub-alias and from anyone else: every answer sent must be a frame that
// decodes back as one, and only the allowed sender may stop the station.
//
// Input: byte 0 selects the sender (bit 0) and seconds passed (bits 1-7); the rest follows "{{".

#include "FuzzSupport.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    if (size == 0)
        return 0;
    const bool allowed = (bytes[0] & 1) != 0;
    const std::string body(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    configure(ctx);
    ctx.digiFrom[0].DigiFrom = "AB1CD";
    CheckingLink link(ctx.errorLog, "fuzz_action_commands");
    CountingListener listener;
    AGW_Code codec(ctx.errorLog, link, listener);
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, codec, codec);

    const std::string from = allowed ? "AB1CD" : "ZZ9ZZ";
    Packet packet;
    messages.ActionCommands(packet, from, ctx.settings.SubAlias, "{{" + body);
    clock.advance(bytes[0] >> 1);
    messages.ActionCommands(packet, from, "CQ", "{{" + body);

    if (!allowed && (messages.ShutdownRequested || !ctx.settings.Enabled))
        fail("fuzz_action_commands", "a sender not allowed changed the station");
    return 0;
}
