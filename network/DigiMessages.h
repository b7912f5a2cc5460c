// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/Packet.h"
#include "errors/Tracer.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace kestrin {

class Clock;
class FrameSender;
class MonitorTrace;

// Remote commands to another digipeater (the Digi Stations window's pop-up menu).
class RemoteCommands {
public:
    enum class RemoteCommand { DigiOff, DigiOn, Shutdown };
    virtual ~RemoteCommands() = default;
    virtual void SendRemoteCommand(const std::string& To, RemoteCommand command) = 0;
};

// The digi-to-digi protocol: beacons, info requests and remote commands.
class DigiMessages final : public RemoteCommands {
public:
    DigiMessages(const Tracer& tracer, DigiSettings& settings, DigiFromTable& digiFrom, const Clock& clock,
                 FrameSender& sender, MonitorTrace& monitor)
        : tracer(tracer), settings(settings), digiFrom(digiFrom), clock(clock), sender(sender), monitor(monitor) {}

    void SendPos();
    void SendRequestInfo();
    void SendDigiInfo();
    // Obeys or notes a received message; sets packet.Message. True when a DIGIS
    // report was stored in the digi-from table.
    bool ActionCommands(Packet& packet, std::string From, std::string To, std::string Data);
    void tmrTx_Timer(); // one minute tick of the beacon timer

    void SendRemoteCommand(const std::string& To, RemoteCommand command) override;

    int16_t DigiTxCount = 0;
    bool ShutdownRequested = false; // the station runtime acts on it

    static constexpr int InfoAnswerInterval = 30; // seconds between two answered REQINFO

private:
    void send(const std::string& To, const std::string& Via, const std::string& Data);
    bool bRemoteCommandAllowed(const std::string& From, const std::string& To) const;
    void answerInfoRequest(const std::string& From);

    const Tracer& tracer;
    DigiSettings& settings; // remote on and off switch Enabled
    DigiFromTable& digiFrom;
    const Clock& clock;
    FrameSender& sender;
    MonitorTrace& monitor;
    QDateTime lastInfoAnswer; // REQINFO rate limit
};

} // namespace kestrin
