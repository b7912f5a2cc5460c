#include "engine/Digi.h"

#include "digipeater/Context.h"
#include "base/Text.h"
#include "engine/HeardList.h"
#include "engine/Rules.h"
#include "engine/StrParse.h"
#include "engine/ViaPath.h"

#include <algorithm>

namespace kestrin {

namespace {

int hopsLeft(const std::string& element)
{
    return (element.back() - '0') - 1;
}

// An unmarked element naming this station lets the frame past the duplicate and
// digi-from steps, but only when the frame is not a duplicate.
bool bAddressed(Context& ctx, Packet& packet, const std::vector<std::string>& elements)
{
    const DigiSettings& s = ctx.settings;
    const auto named = std::find_if(elements.begin(), elements.end(), [&](const std::string& e) {
        return !isMarked(e) && (e == s.Callsign || e == s.SubAlias);
    });
    return named != elements.end() && !bCheckDup(ctx, packet);
}

// Applies the first matching hop rule to the next hop; true when the path was rewritten.
bool rewriteNextHop(Context& ctx, Packet& packet, std::vector<std::string>& elements, size_t next)
{
    const DigiSettings& s = ctx.settings;
    std::string& element = elements[next];

    if (isHopElement(element, "WIDE")) {
        if (!s.EnableWide) {
            packet.Message = "Ignored - WIDEn-n Disabled";
            return false;
        }
        const int r = hopsLeft(element);
        element = r > 0 ? element.substr(0, 6) + std::to_string(r) : element.substr(0, 5) + "*";
        return true;
    }
    if (isHopElement(element, "TRACE")) {
        if (!s.EnableTrace) {
            packet.Message = "Ignored - TRACEn-n Disabled";
            return false;
        }
        const int r = hopsLeft(element);
        element = r > 0 ? element.substr(0, 6) + "-" + std::to_string(r) : element.substr(0, 6) + "*";
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(next), s.SubAlias + "*");
        return true;
    }

    std::string names = "," + s.Alias;
    if (names.find("," + s.SubAlias) == std::string::npos)
        names += "," + s.SubAlias;
    if (names.find(element) == std::string::npos)
        return false;
    element = element == s.Callsign ? element + "*" : s.SubAlias + "*";
    return true;
}

} // namespace

void Digi(Context& ctx, Packet& packet)
{
    traced(ctx.errors, ctx.errorLog, "frmMain", "Digi", [&] {
        packet.TxVia.clear();
        std::vector<std::string> elements = StrParse(packet.Via, ',');
        const int lastIndex = static_cast<int>(std::count(packet.Via.begin(), packet.Via.end(), ','));

        if (packet.Via.empty()) {
            packet.Message = "Ignored - No Digis";
            return;
        }
        if (packet.Via.find(ctx.settings.SubAlias + "*") != std::string::npos) {
            packet.Message = "Ignored - Already Digi'd";
            return;
        }
        const bool addressed = bAddressed(ctx, packet, elements);
        if (bCheckDup(ctx, packet) && !addressed)
            return;
        if (!bOkFrom(ctx, packet, elements, lastIndex) && !addressed)
            return;

        bool rewritten = false;
        const auto next = std::find_if(elements.begin(), elements.end(), [](const std::string& e) { return !isMarked(e); });
        if (next != elements.end())
            rewritten = rewriteNextHop(ctx, packet, elements, static_cast<size_t>(next - elements.begin()));
        if (!rewritten && packet.Message.empty())
            packet.Message = "Ignored - Nothing to Do";
        packet.TxVia = joined(elements, ',');
    });
}

} // namespace kestrin
