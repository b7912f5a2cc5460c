// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <QHostAddress>

#include <string>

namespace kestrin {

// Where the status page listens, read from HttpAddress and HttpPort.
struct WebPlace {
    QHostAddress address;
    quint16 port = 0;     // 0: no page (a server started anyway takes a free port)
    std::string problem;  // why the page cannot listen there; empty: it can
    std::string remedy;   // what to set instead, when there is a problem
};
WebPlace webPlace(const DigiSettings& settings);

} // namespace kestrin
