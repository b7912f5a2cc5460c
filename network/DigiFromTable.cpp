#include "network/DigiFromTable.h"

#include "base/Context.h"
#include "engine/StrParse.h"

#include <cctype>

namespace kestrin {

namespace {

// WIDEn-N with n different from N: some station repeated the frame without
// putting its own callsign in the path, so the last starred element is not it.
bool isUncreditedWideHop(const std::string& element)
{
    if (element.size() != 7 || !element.starts_with("WIDE") || element[5] != '-')
        return false;
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return digit(element[4]) && digit(element[6]) && element[4] != element[6];
}

} // namespace

std::string lastHeardNow(const Clock& clock)
{
    return clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

DigiFromEntry* findDigiFrom(DigiFromTable& table, const std::string& callsign)
{
    if (callsign.empty())
        return nullptr; // would "find" the first unused entry
    for (DigiFromEntry& entry : table) {
        if (entry.DigiFrom == callsign)
            return &entry;
    }
    return nullptr;
}

void UpdateDigiFrom(Context& ctx, const std::string& Via, const std::string& /*Data*/)
{
    traced(ctx.errors, ctx.errorLog, "frmMain", "UpdateDigiFrom", [&] {
        const std::vector<std::string> elements = StrParse(Via, ',');
        auto starred = elements.rbegin();
        for (; starred != elements.rend() && !starred->ends_with('*'); ++starred) {
            if (isUncreditedWideHop(*starred))
                return;
        }
        if (starred == elements.rend())
            return; // heard direct
        const std::string candidate = starred->substr(0, starred->size() - 1);
        const DigiSettings& settings = ctx.settings;
        if (candidate.empty() || candidate == settings.Callsign || candidate == settings.SubAlias
            || candidate.starts_with("TRACE") || candidate.starts_with("RELAY") || candidate.starts_with("WIDE"))
            return;

        for (DigiFromEntry& entry : ctx.digiFrom) {
            if (entry.DigiFrom == candidate) {
                ++entry.DigiHrdTime;
            } else if (entry.DigiFrom.empty()) {
                entry.DigiFrom = candidate;
                entry.DigiHrdTime = 1;
            } else {
                continue;
            }
            entry.DigiFromLast = lastHeardNow(ctx.clock);
            return;
        }
        // A full table drops new digipeaters without a word.
    });
}

} // namespace kestrin
