// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EngineLink.h"

namespace kestrin {

// Stands in front of two transports and passes on the signals of one. Both are connected here,
// before either is chosen, and each relay compares its sender with the choice at the moment a
// signal arrives. The first start picks the engine from the settings, and later starts keep it.
EngineLink::EngineLink(Transport& agw, Transport& kiss, const DigiSettings& settings)
    : agw(agw), kiss(kiss), settings(settings)
{
    forward(agw);
    forward(kiss);
}

// Only the chosen engine is heard: the other one's stop still reports.
void EngineLink::forward(Transport& engine)
{
    // The relays outlive this call, so they hold a copied pointer and not the parameter.
    Transport* from = &engine;
    connect(from, &Transport::attempting, this, [this, from] {
        if (from == chosen)
            emit attempting();
    });
    connect(from, &Transport::opened, this, [this, from] {
        if (from == chosen)
            emit opened();
    });
    connect(from, &Transport::ready, this, [this, from](const EngineReport& report) {
        if (from == chosen)
            emit ready(report);
    });
    connect(from, &Transport::frameReceived, this, [this, from](const ReceivedFrame& frame) {
        if (from == chosen)
            emit frameReceived(frame);
    });
    connect(from, &Transport::traceLine, this, [this, from](const std::string& line) {
        if (from == chosen)
            emit traceLine(line);
    });
    connect(from, &Transport::attemptFailed, this, [this, from] {
        if (from == chosen)
            emit attemptFailed();
    });
    connect(from, &Transport::lost, this, [this, from](const std::string& reason) {
        if (from == chosen)
            emit lost(reason);
    });
    connect(from, &Transport::stopped, this, [this, from](qint64 unsent) {
        if (from == chosen)
            emit stopped(unsent);
    });
}

void EngineLink::start()
{
    // The choice comes before the engine's start, as a signal raised while chosen points elsewhere
    // is dropped.
    if (!started) {
        started = true;
        chosen = kissInterface(settings) ? &kiss : &agw;
    }
    active().start();
}

void EngineLink::setTracing(bool on)
{
    // Both are told, so the setting holds whichever engine is chosen.
    agw.setTracing(on);
    kiss.setTracing(on);
}

} // namespace kestrin
