// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/DailyLog.h"

#include "digipeater/Context.h"
#include "digipeater/FrameReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <regex>

namespace kestrin {

namespace {

// Writes handled frames as fixed-width line pairs into one file per day, reads such pairs back,
// and deletes files that have grown too old. column pads each cell on writing and cellAt strips
// the padding on reading; both count in LogColumn, so the sent side starts at offset 132 of a
// line. append puts the pairs of further routes after the frame's own, and the two readers tell
// them apart by the wording of the first cell. pruneDailyLogs takes a file's age from its name, so
// the date pattern there and in append must agree.
std::string column(const std::string& text)
{
    std::string cell = text.substr(0, LogColumn);
    cell.resize(LogColumn, ' ');
    return cell;
}

constexpr size_t TimeStamp = 9; // "HH:mm:ss "

std::string cellAt(const std::string& line, size_t cell)
{
    // substr throws when it starts past the end, so a line of 132 characters or fewer answers an
    // empty second cell instead.
    std::string text = line.size() > cell * LogColumn ? line.substr(cell * LogColumn, LogColumn) : std::string();
    // For a cell of blanks alone find_last_not_of answers npos, and npos + 1 wraps to 0, which
    // erases it all.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string afterStamp(const std::string& cell)
{
    // Trimming has cut a bare stamp to 8 characters, so it falls under the 9 and gives an empty
    // text.
    return cell.size() > TimeStamp ? cell.substr(TimeStamp) : std::string();
}

} // namespace

std::optional<DailyLogRecord> readDailyLogRecord(const std::string& first, const std::string& second)
{
    // Built at the first record read, not at every start of the program.
    static const std::regex LogSummary(
        "(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]) From (\\S+) To (\\S+) Port=([0-9]{1,3}) Via ?(\\S*)");
    // The blank after the time is optional because a frame without data leaves only the stamp,
    // whose last blank went with the padding.
    static const std::regex LogData("(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]) ?(.*)");
    std::smatch summary, data;
    // The match results point into the strings they were matched on, so the cells are named
    // variables that outlive the copying below.
    const std::string in1 = cellAt(first, 0);
    const std::string in2 = cellAt(second, 0);
    if (!std::regex_match(in1, summary, LogSummary) || !std::regex_match(in2, data, LogData))
        return std::nullopt;
    DailyLogRecord record;
    record.time = summary[1];
    record.From = summary[3];
    record.To = summary[4];
    // The pattern admits three digits at most, so stoi can neither fail nor overflow.
    record.Port = std::stoi(summary[5]);
    record.Via = summary[6];
    record.Data = data[3];
    record.out1 = afterStamp(cellAt(first, 1));
    record.out2 = afterStamp(cellAt(second, 1));
    return record;
}

std::optional<DailyLogRoute> readDailyLogRoute(const std::string& first, const std::string& second)
{
    static const std::regex LogRoute(
        "(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]) Route [0-9]{1,2}=[0-9]{1,3}>([0-9]{1,3})");
    std::smatch route;
    const std::string in1 = cellAt(first, 0);
    // append leaves the heard cell of a route's second line blank, so text there means that the
    // pair is something else.
    if (!std::regex_match(in1, route, LogRoute) || !cellAt(second, 0).empty())
        return std::nullopt;
    return DailyLogRoute{std::stoi(route[3]), afterStamp(cellAt(first, 1)), afterStamp(cellAt(second, 1))};
}

std::vector<std::string> pruneDailyLogs(const QString& dataDir, const QDate& today, int keepDays)
{
    std::vector<std::string> failed;
    if (keepDays <= 0)
        return failed;
    // Today counts as one of the days: with keepDays 7 on the 10th, the 4th is the oldest day
    // kept.
    const QDate oldestKept = today.addDays(1 - keepDays);
    static const QRegularExpression LogName(QStringLiteral("^([0-9]{8})(-igate)?\\.txt$"));
    // Links are passed over: whatever one points at is not this station's log.
    const QFileInfoList files = QDir(dataDir).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch name = LogName.match(file.fileName());
        if (!name.hasMatch())
            continue;
        const QDate day = QDate::fromString(name.captured(1), QStringLiteral("ddMMyyyy"));
        // Eight digits that form no date, such as 99999999.txt, pass the name pattern but are left
        // alone.
        if (!day.isValid() || day >= oldestKept)
            continue;
        QFile log(file.filePath());
        if (!log.remove())
            failed.push_back(QFile::encodeName(file.filePath()).toStdString() + ": " + log.errorString().toStdString());
    }
    return failed;
}

void DailyLog::record(const FrameReport& report)
{
    // A held repeat gets no second record: its frame was written when it was heard, with the delay
    // in its outcome row.
    if (ctx.settings.Log && !report.isHeldRepeat())
        ctx.tracer.passOver([&] { append(report); });
}

void DailyLog::append(const FrameReport& report)
{
    const QString name = ctx.clock.now().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt");
    const QString path = QDir(ctx.dataDir).filePath(name);
    // All pairs of a frame are gathered into one text and appended by one call, so that its routes
    // follow directly after it.
    std::string lines = column(report.in1) + column(report.out1) + "\r\n" + column(report.in2) +
                        column(report.out2) + "\r\n";
    for (const FrameReport::Routed& routed : report.further)
        lines += column(routed.in1) + column(routed.out1) + "\r\n" + column({}) + column(routed.out2) + "\r\n";
    const QString cause = appendWhole(path, lines);
    if (cause.isEmpty()) {
        ctx.logFailures.worked(LogFailures::File::DailyLog);
        return;
    }
    ctx.logFailures.failed(LogFailures::File::DailyLog, path, cause);
    throw Failure(Failure::PathFileAccess, "Path/File access error");
}

} // namespace kestrin
