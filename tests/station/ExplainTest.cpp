// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Explain.h"

#include "digipeater/DailyLog.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sstream>

using namespace kestrin;

namespace {

// Checks the dry run that explains what the station would do with frames read from a text. The
// first tests cover the reader alone, with typed lines and with a daily log written by the real
// frame handler. The later ones run the whole of runExplain on files in a temporary folder, where
// notices about the settings go to one stream and the account of the frames to another.
struct LineCase {
    const char* name;
    std::string text;
    int badLine; // 0: read
};

class ExplainLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExplainLines, ReadOrNamed)
{
    EXPECT_EQ(readExplainInput(GetParam().text).badLine, GetParam().badLine);
}

// The time before a frame is optional but must be valid, so hour 24 is refused. The first colon
// after the path starts the data, and later colons belong to it. Seven used digipeaters plus
// WIDE2-2 make the eight allowed, and one more is an error; an SSID may go up to 15. Blank lines
// and # comments are skipped. A log's header line needs the data line that follows it in the log,
// so it is bad when it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ExplainLines,
    ::testing::Values(LineCase{"Plain", "QQ1AB>APRS,WIDE2-2:>hi", 0},
                      LineCase{"NoPathTimedCrLf", "@12:00:00 QQ1AB-15>APRS::colon: in data\r\n", 0},
                      LineCase{"BlanksAndComments", "\n# note\n   \nQQ1AB>APRS:x\n", 0},
                      LineCase{"EightDigipeaters", "QQ1AB>APRS,A1*,A2*,A3*,A4*,A5*,A6*,A7*,WIDE2-2:x", 0},
                      LineCase{"NineDigipeaters", "QQ1AB>APRS,A1*,A2*,A3*,A4*,A5*,A6*,A7*,A8*,WIDE2-2:x", 1},
                      LineCase{"NoData", "QQ1AB>APRS,WIDE2-2", 1},
                      LineCase{"LowerCase", "qq1ab>APRS:x", 1},
                      LineCase{"SsidSixteen", "QQ1AB-16>APRS:x", 1},
                      LineCase{"EmptyElement", "QQ1AB>APRS,,WIDE2-2:x", 1},
                      LineCase{"BadTime", "@24:00:00 QQ1AB>APRS:x", 1},
                      LineCase{"SecondLineBad", "QQ1AB>APRS:x\nQQ1AB>APRS WIDE2-2:x\n", 2},
                      LineCase{"LogLineAlone", "12:00:00 From QQ1AB To APRS Port=1 Via WIDE2-2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the station logs, --explain reads back as the frames it heard; a route's rows are passed by.
TEST(ExplainInput, ReadsTheDailyLog)
{
    for (const bool routed : {false, true}) {
        test::ContextFixture f;
        test::RecordingSender sender;
        test::RecordingMonitor monitor;
        DigiMessages messages(f.ctx.tracer, f.ctx.settings, f.ctx.digiFrom, f.ctx.clock, sender, monitor);
        FrameHandler handler(f.ctx, sender, messages);
        DailyLog dailyLog(f.ctx);
        // The handler does not write the log itself; it emits a report for each frame, and this
        // connection has to exist before the first frame or that frame would be missing from the
        // file.
        QObject::connect(&handler, &FrameHandler::reported, &handler,
                         [&dailyLog](const FrameReport& r) { dailyLog.record(r); });
        DigiSettings& s = f.ctx.settings;
        s.Log = s.Enabled = s.EnableWide = true;
        s.Callsign = "QQ0OP";
        s.SubAlias = "QQ0DG-1";
        s.Buffer = 500;
        f.ctx.rules[0] = "+*";
        f.ctx.portEnabled[1] = true;
        if (routed)
            s.Routes = {"2>2", "2>1"};

        handler.AGWDecodedPacket("QQ1AB", "APRS", "QQ2CD-1*,WIDE2-1", ">repeated", 0, "U", 2);
        // Five seconds on the fake clock separate the first frame from the other two, which
        // therefore share the time 12:00:05.
        f.clock.advance(5);
        handler.AGWDecodedPacket("QQ1AB-7", "APRS", "", ">no path, port 1", 0, "U", 1);
        handler.AGWDecodedPacket("QQ9OP", "QQ0DG-1", "WIDE2-2", "{{CDIGI OFF", 0, "U", 2);

        // The file is named after the day on the same fake clock that stamped the rows. The log
        // object is still alive here, so the rows must reach the file as they are recorded, not
        // when it is destroyed.
        QFile log(QDir(f.dataDir.path()).filePath(f.clock.now().toString("ddMMyyyy") + ".txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const ExplainInput input = readExplainInput(log.readAll().toStdString());
        ASSERT_EQ(input.badLine, 0);
        ASSERT_EQ(input.frames.size(), 3u);
        // The tuple holds references, so it may be used only while the frame it was made from
        // exists; both arrays compared below outlive it.
        auto fields = [](const ExplainFrame& e) { return std::tie(e.line, e.time, e.From, e.To, e.Via, e.Data, e.Port); };
        const int after = routed ? 2 : 0; // the route's line pair after the first frame
        const ExplainFrame expected[] = {{1, "12:00:00", "QQ1AB", "APRS", "QQ2CD-1*,WIDE2-1", ">repeated", 2},
                                         {3 + after, "12:00:05", "QQ1AB-7", "APRS", "", ">no path, port 1", 1},
                                         {5 + after, "12:00:05", "QQ9OP", "QQ0DG-1", "WIDE2-2", "{{CDIGI OFF", 2}};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(fields(input.frames[i]) == fields(expected[i])) << "frame " << i << (routed ? ", routed" : "");
    }
}

// Without a Kestrin.ini every frame is refused; the reader is told that the defaults made it so.
TEST(ExplainStore, WithoutKestrinIniSaysTheDefaultsAreUsed)
{
    QTemporaryDir dir;
    const QString frames = QDir(dir.path()).filePath("frames.txt");
    QFile file(frames);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QQ1AB>APRS,WIDE2-2:>hi\n");
    // Closing writes out what QFile still buffers; otherwise runExplain, which opens the file by
    // name, could find it empty.
    file.close();
    // The folder is named but not yet created, so the first run meets a missing store. That is no
    // failure: it returns 0 and still explains the frame.
    const QString store = QDir(dir.path()).filePath("store");

    std::ostringstream out, err;
    EXPECT_EQ(runExplain(frames, store, out, err), 0);
    EXPECT_EQ(err.str(), "kestrin: no Kestrin.ini in " + QFile::encodeName(store).toStdString() +
                             ", so the built-in defaults are used: digipeating off, no port enabled. Name the "
                             "station's store with --store DIR.\n");
    EXPECT_NE(out.str().find("line 1, "), std::string::npos) << out.str();

    // Opening a file for writing does not create its folder, so the store has to be made first.
    ASSERT_TRUE(QDir().mkpath(store));
    QFile ini(QDir(store).filePath("Kestrin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A callsign, digipeating switched on and one enabled port are set so that the start-up checks
    // have nothing to tell and the error stream stays empty.
    ini.write("[Digi]\nCallsign=QQ0OP\nEnabled=True\nPortEnabled 0=True\n");
    ini.close();
    std::ostringstream quiet;
    EXPECT_EQ(runExplain(frames, store, out, quiet), 0);
    EXPECT_EQ(quiet.str(), "");
}

// The start-up checks come first: a setting the station would refuse or that narrows it is told before the frames.
TEST(ExplainStore, TellsTheStartupChecksFirst)
{
    QTemporaryDir dir;
    const QString frames = QDir(dir.path()).filePath("frames.txt");
    QFile file(frames);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QQ1AB>APRS,WIDE2-2:>hi\n");
    file.close();
    QFile ini(QDir(dir.path()).filePath("Kestrin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Each setting here draws a notice, and Enabled is left out so that its default, off, draws
    // one as well. MaxHops=99 is brought down to the top of its range, 7, and the run goes on.
    ini.write("[Digi]\nCallsign=N0CALL\nPortEnabled 0=True\nMaxHops=99\nInterface=KISS\n");
    ini.close();
    const std::string name = QFile::encodeName(ini.fileName()).toStdString();

    std::ostringstream out, err;
    EXPECT_EQ(runExplain(frames, dir.path(), out, err), 0);
    const std::string told = err.str();
    // The last text is made a std::string by hand because the loop needs a list of one type, and
    // the others already are strings through joining.
    for (const std::string& notice :
         {"kestrin: The callsign is still N0CALL. Set it in " + name,
          "kestrin: " + name + ": [Digi] MaxHops=99 is out of range (it must be a whole number from 0 to 7); 7 is used.",
          "kestrin: " + name + ": [Digi] Interface=KISS cannot be used: it must be one of AGW, KISS-TCP, KISS-Serial",
          std::string("kestrin: Digipeating is off (Enabled=False")})
        EXPECT_NE(told.find(notice), std::string::npos) << notice << " in\n" << told;
    // A missing second notice would also pass this comparison, since npos is the largest value;
    // the loop above has already checked that both are present.
    EXPECT_LT(told.find("callsign is still"), told.find("MaxHops=99")) << told;
    EXPECT_NE(out.str().find("line 1, "), std::string::npos) << out.str();
}

} // namespace
