// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/ChannelStatistics.h"

#include <QDateTime>
#include <QString>

#include <ostream>
#include <string>

namespace kestrin {

// The last 24 hours hour by hour, local time, oldest first, then a line of
// the totals: heard, repeated and each reason a frame was not repeated; then
// the IGate's, when it counted any.
std::string statsTable(const ChannelStatistics& statistics, const QDateTime& now);
// The span that table covers, back from the end of the ten minutes now is in: whole hours,
// the current one and the 23 before it. Other views of the day use it to show the same counts.
int64_t tableSpan(int64_t nowUtc);

// The IGate's counts of a tally on one line: "gated up 4, gated down 1; not up: NOGATE in the
// path 1; not down: over TxLimit 2". Empty when the IGate counted nothing.
std::string igateSummary(const Tally& t);

// The last hour on one line, as a headless station prints it every hour.
std::string hourSummary(const ChannelStatistics& statistics, const QDateTime& now);

// The [Digi] settings of the store in the folder; the defaults when it has no Kestrin.ini.
DigiSettings storedSettings(const QString& storeFolder);

// kestrin --stats: the table from the daily logs in the folder, the airtime at
// the bit rates of the store's PortBaud. False, with the reason told, when the
// data folder is not there.
bool runStats(const QString& dataDir, const QString& storeFolder, const QDateTime& now, std::ostream& out,
              std::ostream& err);

} // namespace kestrin
