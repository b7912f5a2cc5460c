// SPDX-License-Identifier: GPL-3.0-or-later
// The headless output is read by scripts: one line per row or status change.

#include "support/Fakes.h"

#include "shell/ConsoleMessages.h"
#include "shell/HeadlessView.h"
#include "shell/QtMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <sstream>

using namespace kestrin;

namespace {

TEST(HeadlessOutput, EachRowAndEachStatusChangeIsOneLine)
{
    std::ostringstream out;
    HeadlessView view(out);
    view.setPanel(1, "Connected to 127.0.0.1 On port 8000");
    view.addIn("12:00:00 QQ2CD>APRS,WIDE1-1");
    view.addIn("12:00:00 caf\xE9\r\nnext");
    view.setPanel(2, "Digi on");
    view.setPanel(2, "Digi on");
    view.addOut("12:00:00 Ignored - Digi Off");
    view.addOut("");
    view.setPanel(3, "");

    EXPECT_EQ(out.str(), "[status] Connected to 127.0.0.1 On port 8000\n"
                         "[in] 12:00:00 QQ2CD>APRS,WIDE1-1\n"
                         "[in] 12:00:00 caf\xC3\xA9..next\n"
                         "[status] Digi on\n"
                         "[out] 12:00:00 Ignored - Digi Off\n");
}

TEST(HeadlessOutput, RowCountFollowsAddsAndTrims)
{
    std::ostringstream out;
    HeadlessView view(out);
    view.addIn("a");
    view.addIn("");
    view.addIn("b");
    view.removeFirstIn();
    EXPECT_EQ(view.inCount(), 2);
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
    view.addIn("12:00:00 From QQ2CD To APRS Port=1 Via WIDE1-1");
    view.addIn("12:00:00 hello");
    view.setPanel(2, "Digi on");
    view.addOut("12:00:00 QQ2CD>APRS,WIDE1*");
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
