// SPDX-License-Identifier: GPL-3.0-or-later
// The headless output is read by scripts: one line per row or status change.

#include "support/Fakes.h"

#include "digipeater/FrameReport.h"
#include "shell/ConsoleMessages.h"
#include "shell/HeadlessView.h"
#include "shell/Latin1Text.h"
#include "shell/QtMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <sstream>

using namespace kestrin;

namespace {

// A frame's report as the handler makes it: its rows and the Digipeater panel.
FrameReport report(std::string in1, std::string in2, std::string_view panel, std::string out1, std::string out2)
{
    FrameReport r;
    r.in1 = std::move(in1);
    r.in2 = std::move(in2);
    r.panel = panel;
    r.out1 = std::move(out1);
    r.out2 = std::move(out2);
    return r;
}

TEST(HeadlessOutput, EachRowAndEachStatusChangeIsOneLine)
{
    std::ostringstream out;
    HeadlessView view(out);
    view.setPanel(1, "Connected to 127.0.0.1 On port 8000");
    view.show(report("12:00:00 QQ2CD>APRS,WIDE1-1", "12:00:00 caf\xE9\r\nnext", "Digi on",
                     "12:00:00 Ignored - Digi Off", ""));
    view.show(report("", "", "Digi on", "", ""));
    FrameReport refused = report("", "", "Digi on", "12:00:01 Ignored Digi from QQ9ZZ", "");
    refused.notice = "To repeat frames through QQ9ZZ, tick QQ9ZZ in Digi Stations";
    view.show(refused);
    view.setPanel(3, "");

    EXPECT_EQ(out.str(), "[status] Connected to 127.0.0.1 On port 8000\n"
                         "[in] 12:00:00 QQ2CD>APRS,WIDE1-1\n"
                         "[in] 12:00:00 caf\xC3\xA9..next\n"
                         "[status] Digi on\n"
                         "[out] 12:00:00 Ignored - Digi Off\n"
                         "[out] 12:00:01 Ignored Digi from QQ9ZZ\n"
                         "[note] To repeat frames through QQ9ZZ, tick QQ9ZZ in Digi Stations\n");
}

// Every byte of a frame prints as the windows show it in their rows.
TEST(HeadlessOutput, EveryByteReadsAsInTheWindowsRows)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    std::ostringstream out;
    HeadlessView view(out);
    view.show(report(bytes, "", "", "", ""));
    EXPECT_EQ(out.str(), "[in] " + rowText(bytes).toUtf8().toStdString() + "\n");
}

// A frame for this station has no outcome row in the windows; headless says what became of it.
TEST(HeadlessOutput, FramesForThisStationTellTheirOutcome)
{
    std::ostringstream out;
    HeadlessView view(out);
    for (const char* data : {"{{creqinfo", "hello", "{{CDIGI OFF"}) {
        FrameReport r = report("12:00:00 QQ1AB>QQ0DG-1", std::string("12:00:00 ") + data, "", "12:00:00 ", "");
        r.command = true;
        r.packet.From = "QQ1AB";
        r.packet.Received = data;
        view.show(r);
    }
    EXPECT_EQ(out.str(), "[in] 12:00:00 QQ1AB>QQ0DG-1\n[in] 12:00:00 {{creqinfo\n"
                         "[out] 12:00:00 Info request from QQ1AB - not repeated; answered unless another was "
                         "within 30 s\n"
                         "[in] 12:00:00 QQ1AB>QQ0DG-1\n[in] 12:00:00 hello\n"
                         "[out] 12:00:00 Addressed to this station - not repeated\n"
                         "[in] 12:00:00 QQ1AB>QQ0DG-1\n[in] 12:00:00 {{CDIGI OFF\n"
                         "[out] 12:00:00 Digi-to-digi message from QQ1AB - not repeated, nothing done\n");
}

// A route to another port is a line pair of its own after the frame's: the route, and its outcome.
TEST(HeadlessOutput, EachRoutesOutcomeFollowsTheFrame)
{
    std::ostringstream out;
    HeadlessView view(out);
    FrameReport r = report("12:00:00 From QQ2CD To APRS Port=1 Via WIDE1-1", "12:00:00 _wx", "Digi on",
                           "12:00:00 QQ2CD>APRS,WIDE1*", "12:00:00 _wx");
    r.further.push_back({2, true, "", "WIDE1*", "12:00:00 Route 1=1>2", "12:00:00 QQ2CD>APRS,WIDE1*", "12:00:00 _wx"});
    r.further.push_back({3, false, "Ignored - Filter", "", "12:00:00 Route 2=1>3", "12:00:00 Ignored - Filter", ""});
    view.show(r);
    EXPECT_EQ(out.str(), "[in] 12:00:00 From QQ2CD To APRS Port=1 Via WIDE1-1\n[in] 12:00:00 _wx\n[status] Digi on\n"
                         "[out] 12:00:00 QQ2CD>APRS,WIDE1*\n[out] 12:00:00 _wx\n"
                         "[in] 12:00:00 Route 1=1>2\n[out] 12:00:00 QQ2CD>APRS,WIDE1*\n[out] 12:00:00 _wx\n"
                         "[in] 12:00:00 Route 2=1>3\n[out] 12:00:00 Ignored - Filter\n");
}

// A command frame leaves the Digipeater panel as it was.
TEST(HeadlessOutput, CommandFramesLeaveTheDigipeaterPanel)
{
    std::ostringstream out;
    HeadlessView view(out);
    view.show(report("12:00:00 a", "12:00:00 b", "Digi off", "12:00:00 c", ""));
    view.show(report("12:00:00 d", "12:00:00 {{CDIGI ON", "", "12:00:00 e", ""));
    view.show(report("12:00:00 f", "12:00:00 g", "Digi on", "12:00:00 h", ""));
    EXPECT_EQ(out.str(), "[in] 12:00:00 a\n[in] 12:00:00 b\n[status] Digi off\n[out] 12:00:00 c\n"
                         "[in] 12:00:00 d\n[in] 12:00:00 {{CDIGI ON\n[out] 12:00:00 e\n"
                         "[in] 12:00:00 f\n[in] 12:00:00 g\n[status] Digi on\n[out] 12:00:00 h\n");
}

// A reader of the pipe gets the lines at once, but a frame's lines cost one write, not four.
TEST(HeadlessOutput, FlushesOncePerPassOfTheEventLoop)
{
    struct CountingBuffer : std::stringbuf {
        int flushes = 0;
        int sync() override
        {
            ++flushes;
            return std::stringbuf::sync();
        }
    } buffer;
    std::ostream out(&buffer);
    HeadlessView view(out);
    view.show(report("12:00:00 From QQ2CD To APRS Port=1 Via WIDE1-1", "12:00:00 hello", "Digi on",
                     "12:00:00 QQ2CD>APRS,WIDE1*", ""));
    EXPECT_EQ(buffer.flushes, 0);

    QTimer::singleShot(0, [] {}); // the pass waits for this, then ends
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(buffer.flushes, 1);
    const std::string text = buffer.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(HeadlessOutput, MessagesAreTitleColonTextLines)
{
    std::ostringstream err;
    ConsoleMessages messages(err);
    messages.show("AGW Error", "Connection refused. Please ensure", UserMessages::Icon::Critical);
    EXPECT_EQ(err.str(), "AGW Error: Connection refused. Please ensure\n");
}

TEST(HeadlessOutput, QtsOwnWarningsGoToTheErrorLogNotToTheUser)
{
    test::ContextFixture fixture;
    {
        const QtMessagesToLog redirected(fixture.ctx.errorLog);
        qWarning("QLockFile::unlock: could not remove our own lock file");
    }
    EXPECT_EQ(fixture.errorLogText(), "21/12/2026 12:00:00 Qt: QLockFile::unlock: could not remove our own lock file\r\n");
}

} // namespace
