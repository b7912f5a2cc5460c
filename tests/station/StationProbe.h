// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/Station.h"
#include "support/AgwProbe.h"
#include "support/FrameHandlerProbe.h"

#include <QTimer>

namespace kestrin::test {

// Reaches into the station: its timers, its held repeats, its AGW connection and the beacons' timer.
class StationProbe {
public:
    static const QTimer& tmrTx(const Station& station) { return station.tmrTx; }
    static const QTimer& tmrUtil(const Station& station) { return station.tmrUtil; }
    static const QTimer& heldTimer(const Station& station) { return station.heldTimer; }
    static HeldRepeats& held(Station& station) { return FrameHandlerProbe::held(station.frameHandler); }
    static const QTimer& timer(const BeaconSchedule& schedule) { return schedule.timer; }
    static AgwConnection& connection(Station& station)
    {
        return dynamic_cast<AgwConnection&>(*station.engine.chosen());
    }
    static QTcpSocket& tcpWinsock(Station& station) { return AgwProbe::tcpWinsock(connection(station)); }
};

} // namespace kestrin::test
