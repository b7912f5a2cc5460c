// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

namespace kestrin {

// One reading of the clock in both the forms its readers need.
struct Instant {
    QDateTime local;
    qint64 utcSeconds = 0; // whole seconds since the epoch: ages stay right across a daylight-saving change
};

// Every reader of the clock goes through this, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    virtual Instant instant() const
    {
        const QDateTime local = now();
        return {local, local.toSecsSinceEpoch()};
    }
    qint64 utcSeconds() const { return instant().utcSeconds; }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return instant().local; }
    Instant instant() const override
    {
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        const qint64 second = msecs / 1000;
        // Asking the zone's rules costs a look at the zone file; they change only
        // on a whole second, so they are asked once a second.
        if (second != offsetSecond) {
            offset = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
            offsetSecond = second;
        }
        return {QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offset), second};
    }

private:
    mutable qint64 offsetSecond = -1;
    mutable int offset = 0;
};

// Within one event every reader sees the same instant, read from the source once.
class HeldClock final : public Clock {
public:
    explicit HeldClock(const Clock& source) : source(source) {}
    QDateTime now() const override { return held ? reading.local : source.now(); }
    Instant instant() const override { return held ? reading : source.instant(); }

    class Hold {
    public:
        explicit Hold(HeldClock& clock) : clock(clock), outermost(!clock.held)
        {
            if (outermost) {
                clock.reading = clock.source.instant();
                clock.held = true;
            }
        }
        ~Hold()
        {
            if (outermost)
                clock.held = false;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        HeldClock& clock;
        const bool outermost;
    };

private:
    const Clock& source;
    Instant reading;
    bool held = false;
};

} // namespace kestrin
