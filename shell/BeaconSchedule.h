// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/AprsBeacon.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace kestrin {

class Clock;
class FrameSender;
namespace test {
class StationProbe;
}

// The "Beacon n=" lines of [Digi], each at its own interval; beacon 0, the
// BeaconInterval one, is AprsBeacon's. One timer is set for the next beacon
// due, so each goes out at its own time.
class BeaconSchedule final : public QObject {
public:
    BeaconSchedule(const Tracer& tracer, const DigiSettings& settings, const Clock& clock, FrameSender& sender);

    // The lines as the settings hold them, each due at once; a malformed one
    // is left out, as the start-up checks tell.
    void load();
    // Each beacon due goes out: the first time all of them, after a reconnect
    // only those whose interval has passed.
    void connected();
    void lost(); // none goes out until the next connect
    void due();  // the timer

    size_t size() const { return scheduled.size(); }
    // Whether the link of a station port is up; a beacon for a port whose link is away waits for it. None: all are.
    std::function<bool(int port)> portUp;

private:
    friend class test::StationProbe; // the tests step the clock by the timer's interval

    struct Scheduled {
        int number; // n of "Beacon n"
        BeaconLine line;
        qint64 dueMs;
    };

    void send(const Scheduled& beacon);

    const Tracer& tracer;
    const DigiSettings& settings;
    const Clock& clock;
    FrameSender& sender;
    std::vector<Scheduled> scheduled;
    bool linked = false;
    QTimer timer;
};

} // namespace kestrin
