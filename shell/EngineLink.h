// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "transport/Transport.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrin {

// One kind of link the station can make, by its Interface name.
struct LinkKind {
    std::string_view interface;
    std::function<std::unique_ptr<Transport>()> make;
};

// The engine the station talks to: the link Interface names, made at the
// first start and held for the run, since the frames already queued and the
// retries belong to one link. A name not in the table makes the first kind.
class EngineLink final : public Transport {
    Q_OBJECT

public:
    EngineLink(const DigiSettings& settings, std::vector<LinkKind> kinds);

    void start() override;
    void disconnectEngine() override;
    void stop() override;
    bool bConnected() const override { return link && link->bConnected(); }
    void setTracing(bool on) override;
    bool tracing() const override { return tracingOn; }
    std::string connectedText() const override { return link ? link->connectedText() : std::string(); }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    void AddMonitorLine(const std::string& text) override;

    Transport* chosen() const { return link.get(); } // none before the first start

private:
    const DigiSettings& settings;
    const std::vector<LinkKind> kinds;
    std::unique_ptr<Transport> link;
    bool tracingOn = false;
    bool closed = false; // stopped before any link was made
};

} // namespace kestrin
