// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kestrin {

struct FrameReport;

// One frame as the page lists it: what was heard and what was done with it.
struct FrameRow {
    uint64_t seq = 0;     // from 1, one more per row
    int64_t utc = 0;      // when reported, UTC seconds
    int port = 0;
    std::string heard;    // the status window's upper rows, time-stamped
    std::string done;     // the outcome rows: the repeat, or why not
    bool repeated = false;
    // The frame's outcomes on further routes, each sent on another port than the one heard on.
    struct Routed {
        int port = 0;      // transmitted on
        std::string route; // "12:00:00 Route 1=1>2"
        std::string done;
        bool repeated = false;
    };
    std::vector<Routed> routes;
};

// The last frames reported, Capacity at most: the only work the page does per
// frame while none is open.
class FrameRing {
public:
    static constexpr size_t Capacity = 100;

    // The row the report makes; a command taken by the digi-to-digi protocol makes none.
    const FrameRow* add(const FrameReport& report, int64_t utc);
    const std::deque<FrameRow>& rows() const { return kept; }
    uint64_t lastSeq() const { return seq; }

private:
    std::deque<FrameRow> kept;
    uint64_t seq = 0;
};

} // namespace kestrin
