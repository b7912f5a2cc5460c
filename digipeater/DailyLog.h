// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

// The width of each of the four cells of a daily-log record (two lines of two cells).
constexpr size_t LogColumn = 132;

struct Context;
struct FrameReport;

// One frame's record read back: the heard side's fields, and the texts of the
// sent side after their time stamps (out2 is empty unless it was repeated).
struct DailyLogRecord {
    std::string time; // "HH:mm:ss"
    std::string From, To, Via, Data;
    int Port = 1;
    std::string out1, out2;
};

// The record of a line pair; none when the pair is not one. Blanks that end a cell are the padding.
std::optional<DailyLogRecord> readDailyLogRecord(const std::string& first, const std::string& second);

// A route's outcome on another port, the line pair after its frame's record.
struct DailyLogRoute {
    int to = 0; // the port
    std::string out1, out2;
};
std::optional<DailyLogRoute> readDailyLogRoute(const std::string& first, const std::string& second);

// Removes the daily logs (ddmmyyyy.txt) and the IGate's (ddmmyyyy-igate.txt) of the data
// folder dated keepDays or more days before today; keepDays 0 keeps them all. No other file is touched. Answers
// the files that could not be removed, each with its reason.
std::vector<std::string> pruneDailyLogs(const QString& dataDir, const QDate& today, int keepDays);

// ddmmyyyy.txt in the data folder: each frame's two rows of each list, while "Log" is set.
class DailyLog {
public:
    explicit DailyLog(Context& ctx) : ctx(ctx) {}

    // A failed write is reported and passed over: the frame is handled all the same.
    void record(const FrameReport& report);

private:
    void append(const FrameReport& report);

    Context& ctx;
};

} // namespace kestrin
