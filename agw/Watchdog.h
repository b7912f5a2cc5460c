// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

namespace kestrin {

// An engine's silence: after silenceMs without a byte it asks for a sign of
// life (probe), and after answerMs more without one it gives up (unanswered).
class Watchdog final : public QObject {
    Q_OBJECT

public:
    Watchdog(int silenceMs, int answerMs);

    void heard(); // a byte came: the silence starts again
    void stop();

signals:
    void probe();
    void unanswered();

private:
    void timeout();

    const int silenceMs;
    const int answerMs;
    QTimer timer;
    bool asked = false; // the timer is the wait for the answer to a probe
};

} // namespace kestrin
