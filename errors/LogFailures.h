// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

namespace kestrin {

class UserMessages;

// Tells a person that a log file cannot be written: once per file and cause,
// and again only after a write to that file has worked. The report of a failed
// log write cannot go to a log in the same folder.
class LogFailures {
public:
    enum class File { DailyLog, ErrorLog, IGateLog };

    // Where the reports go; nothing attached: standard error.
    void attach(UserMessages* messages) { this->messages = messages; }

    void failed(File file, const QString& path, const QString& cause);
    void worked(File file) { reported[index(file)].clear(); }

private:
    static size_t index(File file) { return static_cast<size_t>(file); }

    UserMessages* messages = nullptr;
    std::array<QString, 3> reported; // the cause last reported, per file; empty once a write worked
};

// Appends bytes as one record: whole, or not at all (a short write is trimmed
// back). Answers the cause of a failure, or an empty text.
QString appendWhole(const QString& path, const std::string& bytes);

} // namespace kestrin
