// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/Packet.h"
#include "errors/Tracer.h"
#include "network/UsedProofs.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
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

// The proof a remote command carries when the stations share a key, so that
// any program can speak it: the first 16 hexadecimal digits, upper case, of
// HMAC-SHA256 over "SOURCE>DEST:COMMAND:MINUTE", keyed with the key's bytes.
// MINUTE counts whole minutes since 1970-01-01 00:00 UTC.
std::string remoteCommandProof(const std::string& key, const std::string& source, const std::string& dest,
                               const std::string& command, int64_t minute);

// The digi-to-digi protocol: beacons, info requests and remote commands.
class DigiMessages final : public RemoteCommands {
public:
    // proofFile keeps the proofs obeyed across restarts; empty, they are kept in memory only.
    DigiMessages(const Tracer& tracer, DigiSettings& settings, DigiFromTable& digiFrom, const Clock& clock,
                 FrameSender& sender, MonitorTrace& monitor, QString proofFile = {})
        : tracer(tracer), settings(settings), digiFrom(digiFrom), clock(clock), sender(sender), monitor(monitor),
          usedProofs(std::move(proofFile)) {}

    // The proofs an earlier run obeyed, so that none is obeyed again.
    void loadUsedProofs();

    void SendPos();
    void SendRequestInfo();
    void SendDigiInfo();
    // Obeys or notes a received message; sets packet.Message. True when a DIGIS
    // report was stored in the digi-from table. Port: heard on, whose SubAlias a command is for.
    bool ActionCommands(Packet& packet, std::string From, std::string To, std::string Data, int Port = 0);
    void tmrTx_Timer(); // one minute tick of the beacon timer

    void SendRemoteCommand(const std::string& To, RemoteCommand command) override;
    // The frame that goes out, as it went, so that it can be shown and logged.
    struct SentFrame {
        std::string From, To, Via, Data;
        int Port = 0;
    };
    SentFrame sendCommandTo(const std::string& To, RemoteCommand command);

    // Hears why each remote command was obeyed or refused (kestrin --explain).
    void explainCommands(std::function<void(const std::string&)> listener) { explain = std::move(listener); }

    int16_t DigiTxCount = 0;
    bool ShutdownRequested = false; // the station runtime acts on it

    static constexpr int InfoAnswerInterval = 30; // seconds between two answered REQINFO
    static constexpr int ProofSlack = 2;          // minutes a proof may be early or late, for clocks apart
    static constexpr int ProofMemory = UsedProofs::MemoryMinutes;
    static constexpr int RefusalsLoggedPerMinute = 10; // a flood of forged senders cannot fill the error log

private:
    void send(const std::string& To, const std::string& Via, const std::string& Data);
    bool bRemoteCommandAllowed(Packet& packet, const std::string& From, const std::string& To,
                               const std::string& command, const std::string& argument, int Port);
    // Why a keyed command is not to be obeyed; empty when it is.
    std::string refusalOf(const std::string& From, const std::string& To, const std::string& command,
                          const std::string& proof, int64_t minute) const;
    void logRefusal(const std::string& From, const std::string& command, const std::string& why, int64_t minute);
    void answerInfoRequest(const std::string& From);

    const Tracer& tracer;
    DigiSettings& settings; // remote on and off switch Enabled
    DigiFromTable& digiFrom;
    const Clock& clock;
    FrameSender& sender;
    MonitorTrace& monitor;
    QDateTime lastInfoAnswer; // REQINFO rate limit
    UsedProofs usedProofs;
    std::map<std::string, int64_t> refusalLogged; // sender, the minute its last refusal was logged
    int64_t refusalsSilenced = INT64_MIN;         // the minute whose further refusals go unlogged
    std::function<void(const std::string&)> explain;
};

} // namespace kestrin
