// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/IGateLog.h"

#include "digipeater/Context.h"

#include <QDir>

#include <array>

namespace kestrin {

namespace {

// Turns one IGate count into a line of a text file named for the day, and such a line back into
// its time, kind and reason. Writing and reading share this word table, so a changed word makes
// lines already on disk unreadable. A line carries no date; that is only in the file name.
constexpr std::array<std::pair<IGateCount, std::string_view>, 4> Kinds{{
    {IGateCount::Up, "up"},
    {IGateCount::NotUp, "not up"},
    {IGateCount::Down, "down"},
    {IGateCount::NotDown, "not down"},
}};
constexpr size_t TimeStamp = 8; // "HH:mm:ss"

} // namespace

QString igateLogName(const QDate& day)
{
    return day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("-igate.txt");
}

std::string igateLogLine(const QTime& time, IGateCount kind, const std::string& why)
{
    std::string line = time.toString(QStringLiteral("HH:mm:ss")).toStdString() + " ";
    for (const auto& [k, word] : Kinds)
        if (k == kind)
            line += word;
    if (kind == IGateCount::NotUp || kind == IGateCount::NotDown)
        line += " " + why;
    return line + "\r\n";
}

std::optional<IGateLogEntry> readIGateLogLine(std::string_view line)
{
    // At least one character must follow the space, so "12:00:05 " with its 9 characters is
    // refused. The size test comes first because it keeps the index in range.
    if (line.size() <= TimeStamp + 1 || line[TimeStamp] != ' ')
        return std::nullopt;
    const QTime time = QTime::fromString(QString::fromLatin1(line.data(), TimeStamp), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    const std::string_view rest = line.substr(TimeStamp + 1);
    for (const auto& [kind, word] : Kinds) {
        const bool withReason = kind == IGateCount::NotUp || kind == IGateCount::NotDown;
        // Compared whole: "up" with a carriage return still attached is no match, so callers strip
        // the line ending first.
        if (!withReason && rest == word)
            return IGateLogEntry{time, kind, {}};
        // In "not up NOGATE in the path" the word takes 6 characters, the space is at index 6 and
        // the reason starts at 7. An empty reason is refused.
        if (withReason && rest.size() > word.size() + 1 && rest.starts_with(word) && rest[word.size()] == ' ')
            return IGateLogEntry{time, kind, std::string(rest.substr(word.size() + 1))};
    }
    return std::nullopt;
}

void IGateLog::record(IGateCount kind, const std::string& why)
{
    if (!ctx.settings.Log)
        return;
    ctx.tracer.passOver([&] {
        // Read once, so that near midnight the file's day and the line's time agree.
        const QDateTime now = ctx.clock.now();
        const QString path = QDir(ctx.dataDir).filePath(igateLogName(now.date()));
        const QString cause = appendWhole(path, igateLogLine(now.time(), kind, why));
        if (cause.isEmpty()) {
            ctx.logFailures.worked(LogFailures::File::IGateLog);
            return;
        }
        ctx.logFailures.failed(LogFailures::File::IGateLog, path, cause);
        throw Failure(Failure::PathFileAccess, "Path/File access error");
    });
}

} // namespace kestrin
