// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HeadlessView.h"

#include "base/Text.h"
#include "network/DigiMessages.h"
#include "shell/Latin1Text.h"
#include "shell/Station.h"

#include <QAbstractEventDispatcher>

namespace kestrin {

// Prints a station's signals as tagged text lines. follow ties each signal to show, setPanel or
// print, and the rows of the first two also end in print, which writes to the stream. The flush
// hangs on the event loop's aboutToBlock and is connected here only if the thread already has a
// dispatcher, so the application object must exist before the view does.
HeadlessView::HeadlessView(std::ostream& out) : out(out)
{
    if (auto* loop = QAbstractEventDispatcher::instance())
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &following, [this] { this->out.flush(); });
}

void HeadlessView::follow(const Station& station)
{
    // Each call adds connections, so following the same station twice would print its frame rows
    // twice.
    QObject::connect(&station.frames(), &FrameHandler::reported, &following,
                     [this](const FrameReport& report) { show(report); });
    QObject::connect(&station, &Station::panelChanged, &following,
                     [this](int panel, const std::string& text) { setPanel(panel, text); });
    QObject::connect(&station, &Station::linkChanged, &following,
                     [this](int, const std::string& text) { print("[status] ", text); });
    QObject::connect(&station, &Station::linkNote, &following,
                     [this](const std::string& text) { print("[note] ", text); });
    QObject::connect(&station.igate(), &IGateStation::stateChanged, &following,
                     [this](const std::string& text) { print("[status] ", text); });
    QObject::connect(&station, &Station::summaryDue, &following,
                     [this](const std::string& line) { print("[stats] ", line); });
}

void HeadlessView::show(const FrameReport& report)
{
    print("[in] ", report.in1);
    print("[in] ", report.in2);
    // An empty text leaves panel 2 as it was and does not clear it.
    if (!report.panel.empty())
        setPanel(2, std::string(report.panel));
    // The windows leave a frame for this station without an outcome row; a line here says what became of it.
    if (report.command && report.packet.Message.empty())
        print("[out] ", report.out1 + commandOutcome(report.packet));
    else
        print("[out] ", report.out1);
    print("[out] ", report.out2);
    print("[note] ", report.notice);
    for (const FrameReport::Routed& routed : report.further) {
        print("[in] ", routed.in1);
        print("[out] ", routed.out1);
        print("[out] ", routed.out2);
    }
}

std::string HeadlessView::commandOutcome(const Packet& packet)
{
    // The text compared is ten characters long, so "{{creqinfo" with anything after it matches
    // too. This test must precede the wider "{{" one, which would otherwise claim the request.
    if (asciiUpper(packet.Received.substr(0, 10)) == "{{CREQINFO")
        return "Info request from " + packet.From + " - not repeated; answered unless another was within " +
               std::to_string(DigiMessages::InfoAnswerInterval) + " s";
    // A command that names its outcome is not here: this one was not obeyed, or is not one this station knows.
    if (packet.Received.starts_with("{{"))
        return "Digi-to-digi message from " + packet.From + " - not repeated, nothing done";
    return "Addressed to this station - not repeated";
}

void HeadlessView::setPanel(int panel, const std::string& text)
{
    // Panels count from 1, so slot 0 of the four is unused. A cleared panel is remembered but
    // prints nothing, and the same text coming back after that is printed again.
    if (panel < 1 || panel > 3 || panels[panel] == text)
        return;
    panels[panel] = text;
    print("[status] ", text);
}

void HeadlessView::print(const char* tag, const std::string& text)
{
    if (text.empty())
        return;
    line.assign(tag);
    appendRowUtf8(line, text);
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

} // namespace kestrin
