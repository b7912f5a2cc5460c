// SPDX-License-Identifier: GPL-3.0-or-later
#include "transport/Outage.h"

#include "base/Clock.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin {

bool Outage::begin(const std::string& report)
{
    // A TNC unplugged overnight would otherwise fill the log every 10 s.
    if (since.isValid())
        return false;
    since = clock.now();
    if (!report.empty())
        log.HandleError(Failure(Failure::ProtocolError, report));
    return true;
}

void Outage::end(const std::string& engine)
{
    if (!since.isValid())
        return;
    log.AppendNotice("The " + engine + " is connected again, after " +
                     std::to_string(std::max<qint64>(0, since.secsTo(clock.now()))) + " s out of reach");
    since = QDateTime();
}

} // namespace kestrin
