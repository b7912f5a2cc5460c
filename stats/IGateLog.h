// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/ChannelStatistics.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

struct Context;

// ddmmyyyy-igate.txt in the data folder, while "Log" is set: a line for each packet the IGate
// counted ("12:00:05 up", "12:00:06 not up NOGATE in the path"), so that --stats and the next
// start count them again. A file of its own, so that the daily log's rows stay as they are.
QString igateLogName(const QDate& day);

struct IGateLogEntry {
    QTime time;
    IGateCount kind;
    std::string why;
};

std::string igateLogLine(const QTime& time, IGateCount kind, const std::string& why);
// None for a line that is not one.
std::optional<IGateLogEntry> readIGateLogLine(std::string_view line);

class IGateLog {
public:
    explicit IGateLog(Context& ctx) : ctx(ctx) {}

    // A failed write is reported and passed over, as the daily log's is.
    void record(IGateCount kind, const std::string& why);

private:
    Context& ctx;
};

} // namespace kestrin
