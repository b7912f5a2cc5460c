// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EngineLink.h"

#include <algorithm>

namespace kestrin {

EngineLink::EngineLink(const DigiSettings& settings, std::vector<LinkKind> kinds)
    : settings(settings), kinds(std::move(kinds))
{
}

void EngineLink::start()
{
    if (closed)
        return;
    if (!link) {
        const auto named = std::find_if(kinds.begin(), kinds.end(),
                                        [&](const LinkKind& kind) { return kind.interface == settings.Interface; });
        link = (named == kinds.end() ? kinds.front() : *named).make();
        link->setTracing(tracingOn);
        connect(link.get(), &Transport::attempting, this, &Transport::attempting);
        connect(link.get(), &Transport::opened, this, &Transport::opened);
        connect(link.get(), &Transport::ready, this, &Transport::ready);
        connect(link.get(), &Transport::frameReceived, this, &Transport::frameReceived);
        connect(link.get(), &Transport::traceLine, this, &Transport::traceLine);
        connect(link.get(), &Transport::attemptFailed, this, &Transport::attemptFailed);
        connect(link.get(), &Transport::lost, this, &Transport::lost);
        connect(link.get(), &Transport::stopped, this, &Transport::stopped);
    }
    link->start();
}

void EngineLink::disconnectEngine()
{
    if (link)
        link->disconnectEngine();
}

void EngineLink::stop()
{
    if (link) {
        link->stop();
    } else if (!closed) {
        closed = true;
        emit stopped(0); // nothing was ever attempted, so nothing waits
    }
}

void EngineLink::setTracing(bool on)
{
    tracingOn = on;
    if (link)
        link->setTracing(on);
}

void EngineLink::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                             const std::string& Data, int Port, const std::string& FrameKind)
{
    if (!link)
        throwNotOpen();
    link->SendUIFrame(From, To, Via, Data, Port, FrameKind);
}

void EngineLink::AddMonitorLine(const std::string& text)
{
    if (link)
        link->AddMonitorLine(text);
}

} // namespace kestrin
