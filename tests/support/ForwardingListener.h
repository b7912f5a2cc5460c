// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "digipeater/FrameHandler.h"

#include <string>

namespace kestrin::test {

// Hands the codec's decoded frames to a frame handler, as the station does.
class ForwardingListener final : public AgwListener {
public:
    FrameHandler* handler = nullptr;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override
    {
        handler->AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port, PID);
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

} // namespace kestrin::test
