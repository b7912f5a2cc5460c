// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/UpdateDigiFrom.h"

#include "base/Clock.h"
#include "base/StrParse.h"
#include "base/ViaPath.h"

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

bool UpdateDigiFrom(const Tracer& tracer, DigiFromTable& digiFrom, const DigiSettings& settings, const Clock& clock,
                    const std::string& Via, const std::string& /*Data*/)
{
    return tracer.run("UpdateDigiFrom", false, [&] {
        const std::vector<std::string> elements = StrParse(Via, ',');
        auto starred = elements.rbegin();
        for (; starred != elements.rend() && !isMarked(*starred); ++starred) {
            if (isUncreditedWideHop(*starred))
                return false;
        }
        if (starred == elements.rend())
            return false; // heard direct
        const std::string candidate = starred->substr(0, starred->size() - 1);
        if (candidate.empty() || candidate == settings.Callsign || candidate == settings.SubAlias
            || isGenericAlias(candidate))
            return false;

        if (DigiFromEntry* known = findDigiFrom(digiFrom, candidate)) {
            ++known->DigiHrdTime;
            known->DigiFromLast = lastHeardNow(clock);
            return true;
        }
        // A free row, or else the row heard least recently of those still as they
        // were entered (unticked; ticked under NewDigisAllowed): forged calls can
        // fill the table but never keep a real digipeater out, and the operator's
        // choice is never undone. The stamps sort as text; one never set sorts first.
        DigiFromEntry* room = nullptr;
        for (DigiFromEntry& entry : digiFrom) {
            if (entry.DigiFrom.empty()) {
                room = &entry;
                break;
            }
            if (entry.bDigiFrom == settings.NewDigisAllowed && (!room || entry.DigiFromLast < room->DigiFromLast))
                room = &entry;
        }
        if (!room)
            return false; // every row the operator's choice
        *room = {};
        room->DigiFrom = candidate;
        room->bDigiFrom = settings.NewDigisAllowed;
        room->DigiHrdTime = 1;
        room->DigiFromLast = lastHeardNow(clock);
        return true;
    });
}

} // namespace kestrin
