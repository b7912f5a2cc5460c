// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/FrameRing.h"

#include "digipeater/FrameReport.h"

namespace kestrin {

namespace {

std::string joined(const std::string& first, const std::string& second)
{
    return second.empty() ? first : first + "\n" + second;
}

} // namespace

const FrameRow* FrameRing::add(const FrameReport& report, int64_t utc)
{
    if (report.command && !report.isCommandSent())
        return nullptr;
    if (kept.size() == Capacity)
        kept.pop_front();
    kept.push_back({++seq, utc, report.port, joined(report.in1, report.in2), joined(report.out1, report.out2),
                    report.repeated});
    return &kept.back();
}

} // namespace kestrin
