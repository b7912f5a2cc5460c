// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <ostream>
#include <string>

namespace kestrin {

struct FrameReport;
struct Packet;
class Station;

// The status window without a window: every non-empty row as one line on the
// stream ("[in] ...", "[out] ..."), and every change of a status panel
// ("[status] ..."), and the channel's hourly summary ("[stats] ..."). Rows are bytes; the stream gets them as UTF-8. The
// stream is flushed once per pass of the event loop, not once per line.
class HeadlessView final {
public:
    explicit HeadlessView(std::ostream& out);

    // The station's frames and status panels, from now on.
    void follow(const Station& station);

    void show(const FrameReport& report);
    void setPanel(int panel, const std::string& text);

private:
    void print(const char* tag, const std::string& text);
    static std::string commandOutcome(const Packet& packet);

    std::ostream& out;
    QObject following; // ends the view's connections with it
    std::string panels[4];
    std::string line; // the line being printed, whose room is kept from one to the next
};

} // namespace kestrin
