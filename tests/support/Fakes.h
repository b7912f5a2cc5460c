// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "support/RecordingMessages.h"
#include "support/RecordingSender.h"
#include "support/RecordsFixture.h"
#include "support/Replaced.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kestrin::test {

// The reports of a frame handler, and the rows and panel texts they and the station show.
class RecordingView final {
public:
    std::vector<FrameReport> reports;
    std::deque<std::string> in, out;
    // Indexed without a check by setPanel(), so panel numbers run from 0 to 3.
    std::string panels[4];

    void listen(const FrameHandler& handler)
    {
        QObject::connect(&handler, &FrameHandler::reported, &context, [this](const FrameReport& r) { record(r); });
    }
    void record(const FrameReport& report)
    {
        reports.push_back(report);
        in.insert(in.end(), {report.in1, report.in2});
        out.insert(out.end(), {report.out1, report.out2});
        for (const FrameReport::Routed& routed : report.further) {
            in.insert(in.end(), {routed.in1, ""});
            out.insert(out.end(), {routed.out1, routed.out2});
        }
        if (!report.panel.empty())
            panels[2] = report.panel;
    }
    void setPanel(int panel, const std::string& text) { panels[panel] = text; }
    // flag: a bool member or a predicate of FrameReport.
    template <typename Flag>
    int count(Flag flag) const
    {
        return static_cast<int>(
            std::count_if(reports.begin(), reports.end(), [flag](const FrameReport& r) { return std::invoke(flag, r); }));
    }

private:
    QObject context; // ends the connections with the view
};

using ContextFixture = ContextFixtureOf<Context>;

} // namespace kestrin::test
