#include "engine/HeardList.h"

#include "digipeater/Context.h"
#include "base/Text.h"

#include <algorithm>
#include <cstdlib>

namespace kestrin {

namespace {

// Ages count second boundaries crossed, so every time kept here is cut to whole seconds.
QDateTime wholeSeconds(const QDateTime& time)
{
    return time.addMSecs(-time.time().msec());
}

// The slot the frame is refreshed in or written to.
size_t slotFor(const HeardEntry& entry, const std::string& via, const std::string& data)
{
    const auto& frames = entry.Frames;
    size_t found = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].Via.empty()) {
            found = i;
            break;
        }
        if (frames[i].Via == via) {
            found = i;
            if (frames[i].Data == data)
                break;
        }
    }
    if (frames[found].Data == data)
        return found;

    const auto unused = std::find_if(frames.begin(), frames.end(), [](const HeardFrame& f) { return !f.Heard.isValid(); });
    if (unused != frames.end())
        return static_cast<size_t>(unused - frames.begin());
    // min_element keeps the lowest index among equally old slots.
    const auto oldest = std::min_element(frames.begin(), frames.end(),
                                         [](const HeardFrame& a, const HeardFrame& b) { return a.Heard < b.Heard; });
    return static_cast<size_t>(oldest - frames.begin());
}

} // namespace

bool bCheckDup(Context& ctx, Packet& packet)
{
    bool duplicate = false;
    traced(ctx.errors, ctx.errorLog, "frmMain", "bCheckDup", [&] {
        packet.Message.clear();
        if (ctx.heard.HeardListEmpty)
            return;
        const std::string key = packet.From + packet.To + packet.Data;
        const QDateTime now = wholeSeconds(ctx.clock.now());
        for (const HeardEntry& entry : ctx.heard.entries) {
            if (entry.Key == key && std::llabs(entry.LastHeard.secsTo(now)) <= ctx.settings.Dupe) {
                packet.Message = "Dup Failed";
                duplicate = true;
                traceStep(ctx.trace, [&] {
                    return "duplicate of the frame from " + entry.Station + " heard "
                         + std::to_string(std::llabs(entry.LastHeard.secsTo(now))) + " s ago (Dupe="
                         + std::to_string(ctx.settings.Dupe) + " s)";
                });
                return;
            }
        }
    });
    return duplicate;
}

void UpdateHeardList(Context& ctx, const Packet& packet, const std::string& from, const std::string& key)
{
    traced(ctx.errors, ctx.errorLog, "frmMain", "UpdateHeardList", [&] {
        HeardList& list = ctx.heard;
        const std::string station = trimBlanks(from);
        const QDateTime now = wholeSeconds(ctx.clock.now());

        HeardEntry* entry = nullptr;
        if (list.HeardListEmpty) {
            list.HeardListEmpty = false;
            list.entries.clear();
        } else {
            const auto found = std::find_if(list.entries.begin(), list.entries.end(),
                                            [&](const HeardEntry& e) { return trimBlanks(e.Station) == station; });
            if (found != list.entries.end())
                entry = &*found;
        }
        if (!entry) {
            entry = &list.entries.emplace_back();
            entry->Station = station;
        }
        entry->Key = key;
        entry->LastHeard = now;

        entry->Frames[slotFor(*entry, packet.Via, packet.Data)] = {packet.Via, packet.Data, now};
    });
}

} // namespace kestrin
