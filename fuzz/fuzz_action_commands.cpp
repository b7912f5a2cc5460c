// SPDX-License-Identifier: GPL-3.0-or-later
// "{{" message bodies through ActionCommands, from an allowed sender to the
// sub-alias and from anyone else: every answer sent must be a frame that
// decodes back as one, and only the allowed sender may stop the station.
// With a key set, only a command carrying a valid proof for a minute still
// accepted may be obeyed, and never a second time.
//
// Input: byte 0 selects the sender (bit 0) and seconds passed (bits 1-7);
// byte 1 sets the key (bit 0), appends a proof made with it (bit 1) for the
// minute now - 3 + bits 2-4; the rest follows "{{".

#include "FuzzSupport.h"
#include "base/Text.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

namespace {

bool obeyed(const Packet& packet)
{
    return packet.Message.starts_with("Digi Command - Digi ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    if (size < 2)
        return 0;
    const bool allowed = (bytes[0] & 1) != 0;
    const bool keyed = (bytes[1] & 1) != 0;
    const bool proven = (bytes[1] & 2) != 0;
    const int offset = ((bytes[1] >> 2) & 7) - 3;
    std::string body(reinterpret_cast<const char*>(bytes) + 2, size - 2);

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    configure(ctx);
    if (keyed)
        ctx.settings.RemoteCommandKey = "fuzz key";
    ctx.digiFrom[0].DigiFrom = "AB1CD";
    CheckingLink link(ctx.errorLog, "fuzz_action_commands");
    CountingListener listener;
    AGW_Code codec(ctx.errorLog, link, listener);
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, codec, codec);

    const std::string from = allowed ? "AB1CD" : "ZZ9ZZ";
    const int64_t minute = clock.utcSeconds() / 60;
    if (proven && body.starts_with("C")) {
        body += "," + remoteCommandProof(ctx.settings.RemoteCommandKey, from, ctx.settings.SubAlias,
                                         asciiUpper(body.substr(1, body.find(',') - 1)), minute + offset);
    }
    // The fuzzer learns the proof the handler compares with, so an input may carry a valid one of its own:
    // whether it fits is judged here, from the text, as a peer with the key would make it.
    const auto comma = body.find(',');
    const std::string command = body.empty() ? std::string() : asciiUpper(body.substr(1, comma - 1));
    const std::string argument = comma == std::string::npos ? std::string() : asciiUpper(body.substr(comma + 1));
    // Whether a command may be obeyed when the clock's minute is `now`.
    const auto mayObey = [&](int64_t now) {
        if (!allowed || !keyed)
            return allowed;
        for (int64_t m = now - DigiMessages::ProofSlack; m <= now + DigiMessages::ProofSlack; ++m)
            if (remoteCommandProof(ctx.settings.RemoteCommandKey, from, ctx.settings.SubAlias, command, m) == argument)
                return true;
        return false;
    };

    Packet first;
    messages.ActionCommands(first, from, ctx.settings.SubAlias, "{{" + body);
    if (!mayObey(minute) && (obeyed(first) || messages.ShutdownRequested || !ctx.settings.Enabled))
        fail("fuzz_action_commands", "a command neither allowed nor proven changed the station");

    clock.advance(bytes[0] >> 1);
    Packet elsewhere;
    messages.ActionCommands(elsewhere, from, "CQ", "{{" + body);
    if (obeyed(elsewhere))
        fail("fuzz_action_commands", "a command for another station was obeyed");

    Packet again;
    messages.ActionCommands(again, from, ctx.settings.SubAlias, "{{" + body);
    if (obeyed(again) && (!mayObey(clock.utcSeconds() / 60) || (keyed && obeyed(first))))
        fail("fuzz_action_commands", "a command was obeyed out of time, or a proof twice");
    return 0;
}
