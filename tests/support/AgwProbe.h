// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AgwConnection.h"

#include <QTcpSocket>
#include <QTimer>

namespace kestrin::test {

// Reaches into the AGW connection: its socket, and the timer of a pending attempt.
class AgwProbe {
public:
    static QTcpSocket& tcpWinsock(AgwConnection& link) { return link.tcpWinsock; }
    static const QTimer& tmrAGWConnect(const AgwConnection& link) { return link.connectTimer; }
    // The attempt's time is up, as if its timer had run out.
    static void tmrAGWConnect_Timer(AgwConnection& link) { link.connectTimedOut(); }
};

} // namespace kestrin::test
