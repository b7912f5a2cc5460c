// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "transport/Transport.h"

#include <string>

namespace kestrin::test {

// What a link emits, as a state table compares it: one letter a signal, in order
// (a attempting, o opened, r ready, f attemptFailed, l lost, s stopped), and
// what the last ones carried.
struct LinkSignals {
    void record(Transport& link)
    {
        QObject::connect(&link, &Transport::attempting, [this] { emitted += 'a'; });
        QObject::connect(&link, &Transport::opened, [this] { emitted += 'o'; });
        QObject::connect(&link, &Transport::ready, [this](const EngineReport& r) {
            emitted += 'r';
            report = r;
        });
        QObject::connect(&link, &Transport::frameReceived, [this] { ++heard; });
        QObject::connect(&link, &Transport::attemptFailed, [this] { emitted += 'f'; });
        QObject::connect(&link, &Transport::lost, [this](const std::string& why) {
            emitted += 'l';
            reason = why;
        });
        QObject::connect(&link, &Transport::stopped, [this](qint64 unsent) {
            emitted += 's';
            unsentAtStop = unsent;
        });
    }

    std::string emitted;
    std::string reason; // of lost
    EngineReport report;
    qint64 unsentAtStop = -1;
    int heard = 0;
};

} // namespace kestrin::test
