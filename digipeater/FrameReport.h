// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Packet.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// All there is to say about one received frame, once it has been decided and
// any repeat has left: the outputs (lists, headless lines, daily log, station
// windows) each take what they show from it.
struct FrameReport {
    enum class Kind {
        Heard,
        // The send of a repeat ViscousDelay held: a row pair of the lists only, since
        // the daily log and the heard list took the frame when it came.
        HeldRepeat,
        // A remote command this station sent (command is set too): a row pair of
        // the lists and the daily log, though nothing was heard.
        CommandSent,
    };
    static FrameReport heard() { return {}; }
    static FrameReport heldRepeat(int port)
    {
        FrameReport r;
        r.kind = Kind::HeldRepeat;
        r.port = port;
        r.repeated = true;
        return r;
    }
    static FrameReport commandSent(int port)
    {
        FrameReport r;
        r.kind = Kind::CommandSent;
        r.port = port;
        r.command = true;
        return r;
    }
    bool isHeldRepeat() const { return kind == Kind::HeldRepeat; }
    bool isCommandSent() const { return kind == Kind::CommandSent; }

    Kind kind = Kind::Heard;
    Packet packet; // as heard; Message is the reason it was not repeated, TxVia the repeat's path
    int port = 0;
    bool command = false;  // taken by the digi-to-digi protocol: never repeated nor recorded as heard
    bool repeated = false;
    std::string_view panel; // the Digipeater panel's text; empty for a command, which leaves the panel as it is
    // The rows of lstIn and lstOut, time-stamped; the daily log holds them too.
    std::string in1, in2, out1, out2;
    // What the operator can do about this outcome, given once per cause; not in the daily log.
    std::string notice;
    bool heardChanged = false;    // the frame was recorded in the heard list
    bool digiFromChanged = false; // the digi-from table changed as the Digi Stations window shows it

    // A route's outcome on another port than the one heard on: a row pair of its own after the
    // frame's, whose first row names the route on the heard side, "12:00:00 Route 1=1>2" (routeRow).
    struct Routed {
        int port = 0; // transmitted on
        bool repeated = false;
        std::string Message, TxVia; // as the frame's own
        std::string in1, out1, out2;
    };
    std::vector<Routed> further; // in the order of the route keys
};


// The outcome row of a remote command this station sent, "Digi Command - Digi Off sent to QQ0DG-1",
// and its test: a daily log reader tells it from the frames heard by it.
inline std::string commandSentRow(const std::string& what, const std::string& to)
{
    return "Digi Command - " + what + " sent to " + to;
}
inline bool isCommandSentRow(std::string_view row)
{
    return row.starts_with("Digi Command - ") && row.find(" sent to ") != std::string_view::npos;
}

} // namespace kestrin
