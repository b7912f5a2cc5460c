// SPDX-License-Identifier: GPL-3.0-or-later
// Rule patterns against callsigns: any rule text, any source callsign. A
// malformed pattern is reported, never fatal; a callsign without pattern
// characters always matches a rule that names it exactly.
//
// Input: NUL-separated; the first piece is the callsign, the others the rules.

#include "FuzzSupport.h"
#include "engine/Rules.h"
#include "support/Fakes.h"

#include <QTemporaryDir>

#include <string>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dataDir;
    const std::vector<std::string> parts = pieces(bytes, size, TableSize + 1);

    FakeClock clock;
    Context ctx(clock, dataDir.path());
    for (size_t n = 1; n < parts.size(); ++n)
        ctx.rules[n - 1] = parts[n];
    Packet packet;
    packet.From = parts[0];
    CheckRules(ctx.tracer, ctx.rules, ctx.decisions, packet);

    if (!packet.From.empty() && packet.From.find_first_of("?*#[") == std::string::npos) {
        Context exact(clock, dataDir.path());
        exact.rules[0] = "+" + packet.From;
        exact.rules[1] = "-*";
        if (!CheckRules(exact.tracer, exact.rules, exact.decisions, packet))
            fail("fuzz_rules", "a rule naming the callsign exactly did not accept it");
    }
    return 0;
}
