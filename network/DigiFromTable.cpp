// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/DigiFromTable.h"

#include "digipeater/Context.h"
#include "engine/StrParse.h"
#include "engine/ViaPath.h"

namespace kestrin {

namespace {

// WIDEn-N with n different from N: some station repeated the frame without
// putting its own callsign in the path, so the last starred element is not it.
bool isUncreditedWideHop(const std::string& element)
{
    return isHopElement(element, "WIDE") && element[4] != element[6];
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

void clearDigiFromTable(DigiFromTable& table)
{
    for (DigiFromEntry& entry : table) {
        const std::string last = std::move(entry.DigiFromLast);
        entry = {};
        entry.DigiFromLast = last;
    }
}

void resetDigiFromCounters(DigiFromTable& table)
{
    for (DigiFromEntry& entry : table)
        entry.DigiHrdTime = 0;
}

bool UpdateDigiFrom(Context& ctx, const std::string& Via, const std::string& /*Data*/)
{
    bool credited = false;
    traced(ctx.errors, ctx.errorLog, "frmMain", "UpdateDigiFrom", [&] {
        const std::vector<std::string> elements = StrParse(Via, ',');
        auto starred = elements.rbegin();
        for (; starred != elements.rend() && !isMarked(*starred); ++starred) {
            if (isUncreditedWideHop(*starred))
                return;
        }
        if (starred == elements.rend())
            return; // heard direct
        const std::string candidate = starred->substr(0, starred->size() - 1);
        const DigiSettings& settings = ctx.settings;
        if (candidate.empty() || candidate == settings.Callsign || candidate == settings.SubAlias
            || isGenericAlias(candidate))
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
            credited = true;
            return;
        }
        // A full table drops new digipeaters without a word.
    });
    return credited;
}

} // namespace kestrin
