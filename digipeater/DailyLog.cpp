// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/DailyLog.h"

#include "digipeater/Context.h"
#include "digipeater/FrameReport.h"

#include <QDir>

namespace kestrin {

namespace {

std::string column(const std::string& text)
{
    std::string cell = text.substr(0, LogColumn);
    cell.resize(LogColumn, ' ');
    return cell;
}

} // namespace

void DailyLog::record(const FrameReport& report)
{
    if (ctx.settings.Log && !report.heldRepeat)
        ctx.tracer.passOver([&] { append(report); });
}

void DailyLog::append(const FrameReport& report)
{
    const QString name = ctx.clock.now().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt");
    const QString path = QDir(ctx.dataDir).filePath(name);
    const std::string lines = column(report.in1) + column(report.out1) + "\r\n" + column(report.in2) +
                              column(report.out2) + "\r\n";
    const QString cause = appendWhole(path, lines);
    if (cause.isEmpty()) {
        ctx.logFailures.worked(LogFailures::File::DailyLog);
        return;
    }
    ctx.logFailures.failed(LogFailures::File::DailyLog, path, cause);
    throw Failure(Failure::PathFileAccess, "Path/File access error");
}

} // namespace kestrin
