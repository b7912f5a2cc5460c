// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "transport/Transport.h"

namespace kestrin {

// The engine the station talks to, an AGW engine or a KISS TNC as Interface
// says. The choice is made at the first start and held for the run: the
// frames already queued and the retries belong to one engine.
class EngineLink final : public Transport {
    Q_OBJECT

public:
    EngineLink(Transport& agw, Transport& kiss, const DigiSettings& settings);

    void start() override;
    void disconnectEngine() override { active().disconnectEngine(); }
    void stop() override { active().stop(); }
    bool bConnected() const override { return active().bConnected(); }
    void setTracing(bool on) override;
    bool tracing() const override { return active().tracing(); }
    std::string connectedText() const override { return active().connectedText(); }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override
    {
        active().SendUIFrame(From, To, Via, Data, Port, FrameKind);
    }
    void AddMonitorLine(const std::string& text) override { active().AddMonitorLine(text); }

private:
    Transport& active() const { return *chosen; }
    void forward(Transport& engine);

    Transport& agw;
    Transport& kiss;
    const DigiSettings& settings;
    Transport* chosen = &agw; // until the first start
    bool started = false;
};

} // namespace kestrin
