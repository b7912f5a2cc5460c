#pragma once

#include "engine/Packet.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace kestrin {

struct Context;
class FrameSender;
class MonitorTrace;

// The digi-to-digi protocol: beacons, info requests and remote commands.
class DigiMessages {
public:
    DigiMessages(Context& ctx, FrameSender& sender, MonitorTrace& monitor)
        : ctx(ctx), sender(sender), monitor(monitor) {}

    void SendPos();
    void SendRequestInfo();
    void SendDigiInfo();
    // Obeys or notes a received message; sets packet.Message.
    void ActionCommands(Packet& packet, std::string From, std::string To, std::string Data);
    void tmrTx_Timer(); // one minute tick of the beacon timer

    int16_t DigiTxCount = 0;
    bool ShutdownRequested = false; // the station runtime acts on it

private:
    Context& ctx;
    FrameSender& sender;
    MonitorTrace& monitor;
    QDateTime lastInfoAnswer; // REQINFO rate limit
};

} // namespace kestrin
