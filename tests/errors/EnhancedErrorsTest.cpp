// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordsFixture.h"
#include "support/RecordingMessages.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Checks how a failure is turned into a report in the error log and what happens when that log is
// too large or cannot be written. Traced procedures put their names on a shared list while they
// run, and the report prints that list as the calling sequence, so a failure has to be handled
// while they are still open. The tests therefore nest procedures to a chosen depth, fail in the
// innermost and compare the text of the log file. Later tests fill the file to a given size first
// and look at its length afterwards.
class ErrorTrace : public ::testing::Test, public RecordsFixture {
protected:
    // Nests traced procedures named P1..Pn and fails inside the innermost one.
    void failNested(int depth, int line = 0)
    {
        if (depth == 0) {
            ctx.errorLog.HandleError(Failure(Failure::Overflow, "Overflow", line));
            return;
        }
        // The names count upwards as depth counts down: with levels at 5, depth 5 gives P1 and
        // depth 1 gives P5. The guard lives until the inner call returns, so the whole chain is
        // open when the error is handled.
        TracedProcedure guard(ctx.errors, "frmMain", "P" + std::to_string(levels - depth + 1));
        failNested(depth - 1, line);
    }
    // Must be set to the depth passed to failNested, or the names do not start at P1.
    int levels = 0;
};

TEST_F(ErrorTrace, ReportsCommentLocalisationAndCallingSequence)
{
    // The report begins with the clock's time, so it is fixed here to make the text comparable.
    clock.time = QDateTime(QDate(2000, 12, 21), QTime(14, 3, 7));
    ctx.tracer.run("AGWDecodedPacket", [&] {
        ctx.tracer.run("Digi", [&] { throw Failure(Failure::Overflow, "Overflow"); });
    });
    EXPECT_EQ(errorLogText(),
              "21/12/2000 14:03:07 Error N\xB0  6 < Overflow >\n\n"
              "Comment :\n\tEntry frmMain | Digi\n\n"
              "Error Localisation :\n\tForm caption : frmMain\n\tProcedure : Digi\n\n"
              "Calling sequence  :\n\t1 : AGWDecodedPacket\n\t2 : Digi\n\r\n");
    // Both procedures were left although the inner one threw.
    EXPECT_TRUE(ctx.errors.records().empty());
}

struct DepthCase {
    int depth;
    std::string sequence; // what follows "Calling sequence  :"
};

class TraceDepth : public ErrorTrace, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(TraceDepth, ListsAtMostTheLastFiveAfterAnEllipsis)
{
    levels = GetParam().depth;
    failNested(levels, 42);
    const std::string text = errorLogText();
    EXPECT_NE(text.find("\tLine :\t\t42\n"), std::string::npos);
    const auto at = text.find("Calling sequence  :\n");
    ASSERT_NE(at, std::string::npos) << text;
    // 20 is the length of "Calling sequence  :" with its line end, so the comparison starts at the
    // first line of the list and runs to the end of the log.
    EXPECT_EQ(text.substr(at + 20), GetParam().sequence + "\r\n");
}

// Five deep happens in use: data arrival, frame handler, commands, beacon timer, position.
INSTANTIATE_TEST_SUITE_P(
    Depths, TraceDepth,
    ::testing::Values(DepthCase{4, "\t1 : P1\n\t2 : P2\n\t3 : P3\n\t4 : P4\n"},
                      DepthCase{5, "\t. . . \n\t1 : P1\n\t2 : P2\n\t3 : P3\n\t4 : P4\n\t5 : P5\n"},
                      DepthCase{6, "\t. . . \n\t2 : P2\n\t3 : P3\n\t4 : P4\n\t5 : P5\n\t6 : P6\n"}));

TEST_F(ErrorTrace, NegativeNumberTakesTheSignPositionAndNoLineIsOmitted)
{
    TracedProcedure guard(ctx.errors, "Module1", "Main");
    // No line number is given, so the report must have no Line entry. The minus takes the place of
    // the blank that stands before a positive number.
    EXPECT_EQ(ctx.errorLog.HandleError(Failure(-7, "odd")), 1);
    const std::string text = errorLogText();
    EXPECT_NE(text.find("Error N\xB0 -7 < odd >"), std::string::npos);
    EXPECT_EQ(text.find("Line :"), std::string::npos);
}

TEST_F(ErrorTrace, OtherExceptionsAreReportedToo)
{
    ctx.tracer.run("Filter", [] { throw std::out_of_range("bad index"); });
    EXPECT_NE(errorLogText().find("< bad index >"), std::string::npos);
}

TEST_F(ErrorTrace, MismatchedLeaveDoesNothing)
{
    // Digi was never entered, so there is nothing to take off the list.
    ctx.errors.LeaveProcedure("Digi");
    EXPECT_TRUE(ctx.errors.records().empty());
}

struct RestartCase {
    qint64 size;
    bool restarted;
};

class ErrorLogRestart : public ::testing::TestWithParam<RestartCase>, public RecordsFixture {};

TEST_P(ErrorLogRestart, RestartsOnlyAboveTheLimit)
{
    {
        // The inner block closes the file, so its bytes are on disk before the log is appended to.
        QFile log(ctx.errorLog.path());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(GetParam().size, 'x'));
    }
    ctx.errorLog.AppendErrorLog("report");
    // "report" and its two-byte line end make 8. A log of 1024000 bytes grows to 1024008, while
    // one of 1024001 is started afresh and ends at 8.
    const qint64 expected = (GetParam().restarted ? 0 : GetParam().size) + 8;
    EXPECT_EQ(QFileInfo(ctx.errorLog.path()).size(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ErrorLogRestart,
                         ::testing::Values(RestartCase{1024000, false}, RestartCase{1024001, true}));

TEST(ErrorLogFolder, UnwritableFolderStillGivesDecisionOne)
{
    FakeClock clock;
    StationRecords ctx(clock, "/nonexistent/kestrin-test");
    TracedProcedure guard(ctx.errors, "frmMain", "Digi");
    EXPECT_EQ(ctx.errorLog.HandleError(Failure(Failure::Overflow, "Overflow")), 1);
}

TEST(ErrorLogFailures, AreToldOncePerCauseAndAgainOnlyAfterAWriteWorked)
{
    RecordsFixture f;
    RecordingMessages told;
    f.ctx.logFailures.attach(&told);
    {
        QFile log(f.ctx.errorLog.path());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(1000, 'x'));
    }
    const auto size = [&] { return QFileInfo(f.ctx.errorLog.path()).size(); };
    {
        // The 1000 bytes present plus 8 make 1008, which is above the limit. Both attempts fail
        // for the same cause, so only one message is expected.
        FileSizeLimit limit(1004); // "report" and its line end do not fit
        f.ctx.errorLog.AppendErrorLog("report");
        f.ctx.errorLog.AppendErrorLog("report");
    }
    EXPECT_EQ(size(), 1000); // nothing torn
    ASSERT_EQ(told.shown.size(), 1u);
    // Searching backwards from position 0 can only hit the very start, so this tests how the
    // message begins.
    EXPECT_EQ(told.shown[0].text.rfind("The error log " + f.ctx.errorLog.path().toStdString() +
                                           " cannot be written (File too large)", 0),
              0u);

    // The limit ended with its block, so this write works, and the next failure is told again.
    f.ctx.errorLog.AppendErrorLog("report");
    EXPECT_EQ(size(), 1008);
    {
        // 1008 plus 8 is 1016, above 1010, so the write fails and leaves the length unchanged.
        FileSizeLimit limit(1010);
        f.ctx.errorLog.AppendErrorLog("report");
    }
    EXPECT_EQ(size(), 1008);
    EXPECT_EQ(told.shown.size(), 2u);
}

} // namespace
