// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace kestrin {

// The width of each of the four cells of a daily-log record (two lines of two cells).
constexpr size_t LogColumn = 132;

struct Context;
struct FrameReport;

// ddmmyyyy.txt in the data folder: each frame's two rows of each list, while "Log" is set.
class DailyLog {
public:
    explicit DailyLog(Context& ctx) : ctx(ctx) {}

    // A failed write is reported and passed over: the frame is handled all the same.
    void record(const FrameReport& report);

private:
    void append(const FrameReport& report);

    Context& ctx;
};

} // namespace kestrin
