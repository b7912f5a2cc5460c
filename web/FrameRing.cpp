// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/FrameRing.h"

#include "digipeater/FrameReport.h"

#include <utility>

namespace kestrin {

namespace {

// Turns frame reports into numbered rows and keeps the newest ones, the oldest leaving first.
std::string joined(const std::string& first, const std::string& second)
{
    return second.empty() ? first : first + "\n" + second;
}

} // namespace

const FrameRow* FrameRing::add(const FrameReport& report, int64_t utc)
{
    // Returns before seq moves, so a skipped command leaves no gap in the numbers.
    if (report.command && !report.isCommandSent())
        return nullptr;
    if (kept.size() == Capacity)
        kept.pop_front();
    FrameRow row{++seq, utc, report.port, joined(report.in1, report.in2), joined(report.out1, report.out2),
                 report.repeated, {}};
    for (const FrameReport::Routed& routed : report.further)
        row.routes.push_back({routed.port, routed.in1, joined(routed.out1, routed.out2), routed.repeated});
    kept.push_back(std::move(row));
    // The pointer holds until a later add drops this row; a deque's push_back leaves its other
    // elements in place.
    return &kept.back();
}

} // namespace kestrin
