// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/ChannelStatistics.h"

#include <QDateTime>
#include <QString>

#include <ostream>
#include <string>

namespace kestrin {

// The last 24 hours hour by hour, local time, oldest first, then a line of
// the totals: heard, repeated and each reason a frame was not repeated.
std::string statsTable(const ChannelStatistics& statistics, const QDateTime& now);

// The last hour on one line, as a headless station prints it every hour.
std::string hourSummary(const ChannelStatistics& statistics, const QDateTime& now);

// kestrin --stats: the table from the daily logs in the folder. False, with
// the reason told, when the folder is not there.
bool runStats(const QString& dataDir, const QDateTime& now, std::ostream& out, std::ostream& err);

} // namespace kestrin
