// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "errors/StationRecords.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace kestrin::test {

// A fresh context over a fake clock and a temporary data folder: the records
// and error log alone for the layers below the repeater, the whole Context above.
template <class Records>
struct ContextFixtureOf {
    QTemporaryDir dataDir;
    FakeClock clock;
    Records ctx{clock, dataDir.path()};

    std::string errorLogText() const
    {
        QFile log(ctx.errorLog.path());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return log.readAll().toStdString();
    }
};

using RecordsFixture = ContextFixtureOf<StationRecords>;

} // namespace kestrin::test
