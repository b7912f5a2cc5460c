// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/DigiMessages.h"

#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "network/Coordinates.h"
#include "network/UpdateDigiFrom.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <limits>

namespace kestrin {

namespace {

// Sends the station's beacons, info requests and remote commands, and acts on those that arrive. A
// received text enters ActionCommands, which splits a command from its argument; switching the
// digi or shutting down must first pass bRemoteCommandAllowed, which turns to refusalOf when a key
// is set. Sender and receiver both build the proof with remoteCommandProof, so the two ends must
// agree on its text byte for byte. tmrTx_Timer beacons once DigiTxCount reaches the interval, and
// an obeyed on or off command raises that same count to beacon at once.
constexpr const char* BeaconDestination = "CQ";
// Sets both the cut in remoteCommandProof and the length refusalOf demands; 16 digits are the
// first 8 of the 32 bytes of SHA-256.
constexpr int ProofDigits = 16;

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

int64_t minuteOf(const Clock& clock)
{
    return clock.utcSeconds() / 60;
}

} // namespace

std::string remoteCommandProof(const std::string& key, const std::string& source, const std::string& dest,
                               const std::string& command, int64_t minute)
{
    const std::string message = source + ">" + dest + ":" + command + ":" + std::to_string(minute);
    // The message goes first and the key second; both are QByteArray, so swapped arguments would
    // still compile and give another proof.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(bytesOf(message), bytesOf(key), QCryptographicHash::Sha256);
    // Upper case matters: ActionCommands upper-cases a received argument, and refusalOf compares
    // the two texts exactly.
    return mac.toHex().left(ProofDigits).toUpper().toStdString();
}

void DigiMessages::send(const std::string& To, const std::string& Via, const std::string& Data)
{
    const int port = settings.DigiTxPort + 1;
    sender.SendUIFrame(trimBlanks(subAliasOf(settings, port)), To, Via, Data, port, "U");
}

void DigiMessages::SendPos()
{
    tracer.run("SendPos", [&] {
        send(BeaconDestination, trimBlanks(settings.DigiTxPath),
             "{{P" + settings.Latitude + "," + settings.Longitude);
    });
}

void DigiMessages::SendRequestInfo()
{
    tracer.run("SendRequestInfo", [&] {
        send(BeaconDestination, trimBlanks(settings.DigiTxPath), "{{CREQINFO");
    });
}

void DigiMessages::SendDigiInfo()
{
    tracer.run("SendDigiInfo", [&] {
        // With marked entries AAA and BBB the text is "{{CDIGIS,Enabled - ,AAA,BBB"; the receiver
        // cuts at the first comma and stores the rest, in upper case, as DigiingFrom.
        std::string data = settings.Enabled ? "{{CDIGIS,Enabled - " : "{{CDIGIS,Disabled - ";
        // Every marked entry counts, even one left unused by a clear.
        for (const DigiFromEntry& entry : digiFrom) {
            if (entry.bDigiFrom)
                data += "," + entry.DigiFrom;
        }
        send(BeaconDestination, trimBlanks(settings.DigiTxPath), data);
    });
}

void DigiMessages::SendRemoteCommand(const std::string& To, RemoteCommand command)
{
    sendCommandTo(To, command);
}

DigiMessages::SentFrame DigiMessages::sendCommandTo(const std::string& To, RemoteCommand command)
{
    const std::string name = command == RemoteCommand::DigiOff  ? "DIGI OFF"
                             : command == RemoteCommand::DigiOn ? "DIGI ON"
                                                                : "SHUTDOWN";
    const int port = settings.DigiTxPort + 1;
    SentFrame frame{trimBlanks(subAliasOf(settings, port)), To, settings.DigiTxPath, "{{C" + name, port};
    // The proof follows the comma, where a station without the key ignores it.
    if (!settings.RemoteCommandKey.empty())
        frame.Data += "," + remoteCommandProof(settings.RemoteCommandKey, frame.From, To, name, minuteOf(clock));
    tracer.passOver([&] { sender.SendUIFrame(frame.From, frame.To, frame.Via, frame.Data, frame.Port, "U"); });
    return frame;
}

void DigiMessages::tmrTx_Timer()
{
    tracer.run("tmrTx_Timer", [&] {
        // While SubAlias equals Callsign nothing resets the count; it rests at the top.
        if (DigiTxCount < std::numeric_limits<int16_t>::max())
            ++DigiTxCount;
        const int port = settings.DigiTxPort + 1;
        if (DigiTxCount < settings.DigiTxInterval || subAliasOf(settings, port) == callsignOf(settings, port))
            return;
        DigiTxCount = 0;
        if (!settings.Latitude.empty() && !settings.Longitude.empty()) {
            SendPos();
            SendDigiInfo();
        }
    });
}

bool DigiMessages::bRemoteCommandAllowed(Packet& packet, const std::string& From, const std::string& To,
                                         const std::string& command, const std::string& argument, int Port)
{
    const auto tell = [&](const std::string& text) {
        if (explain)
            explain(command + " from " + From + ": " + text);
    };
    // A command for another digipeater is none of this station's business.
    const std::string& subAlias = subAliasOf(settings, Port);
    if (To != subAlias) {
        tell("addressed to " + To + ", not to " + subAlias + ", so ignored");
        return false;
    }
    const auto& allowed = settings.RemoteCommandFrom;
    const bool listed = std::find(allowed.begin(), allowed.end(), From) != allowed.end();
    if (settings.RemoteCommandKey.empty()) {
        tell(listed ? "in RemoteCommandFrom, obeyed (no RemoteCommandKey, so no proof asked)"
                    : "not in RemoteCommandFrom, so ignored");
        return listed;
    }
    const int64_t minute = minuteOf(clock);
    std::string why = listed ? refusalOf(From, To, command, argument, minute) : "not in RemoteCommandFrom";
    // Kept before it is obeyed: a proof that could not be kept could be obeyed again after a restart.
    if (why.empty()) {
        try {
            usedProofs.keep(argument, minute);
        } catch (const Failure& failure) {
            why = std::string("the proof could not be kept, ") + failure.what();
        }
    }
    if (why.empty()) {
        tell("in RemoteCommandFrom, proof valid, obeyed");
        return true;
    }
    packet.Message = "Digi Command - Refused from " + From;
    tell("refused: " + why);
    logRefusal(From, command, why, minute);
    return false;
}

std::string DigiMessages::refusalOf(const std::string& From, const std::string& To, const std::string& command,
                                    const std::string& proof, int64_t minute) const
{
    if (std::string doubt = usedProofs.doubt(minute); !doubt.empty())
        return doubt;
    if (proof.empty())
        return "no proof";
    if (proof.size() != ProofDigits)
        return "the proof is not " + std::to_string(ProofDigits) + " hexadecimal digits";
    // Within the memory a proof of any minute still accepted is found, so a replay is caught.
    static_assert(ProofMemory > 2 * ProofSlack, "a proof must be remembered while it is accepted");
    if (usedProofs.contains(proof))
        return "the proof was used before";
    for (int64_t m = minute - ProofSlack; m <= minute + ProofSlack; ++m)
        if (remoteCommandProof(settings.RemoteCommandKey, From, To, command, m) == proof)
            return {};
    return "the proof fits neither the key, the command, this station nor the minute (within " +
           std::to_string(ProofSlack) + " minutes)";
}

void DigiMessages::logRefusal(const std::string& From, const std::string& command, const std::string& why,
                              int64_t minute)
{
    // Once per sender per minute, and a few a minute in all, so that a flood of forged commands
    // cannot fill the error log.
    std::erase_if(refusalLogged, [&](const auto& logged) { return logged.second < minute; });
    if (refusalLogged.contains(From) || refusalsSilenced == minute)
        return;
    if (refusalLogged.size() >= RefusalsLoggedPerMinute) {
        refusalsSilenced = minute;
        tracer.handler().HandleError(Failure(Failure::InvalidCall,
                                             "Remote commands refused from more than " +
                                                 std::to_string(RefusalsLoggedPerMinute) +
                                                 " senders in one minute; the others of this minute are not logged"));
        return;
    }
    refusalLogged.emplace(From, minute);
    tracer.handler().HandleError(
        Failure(Failure::InvalidCall, "Remote command " + command + " from " + From + " refused: " + why));
}

void DigiMessages::loadUsedProofs()
{
    tracer.run("loadUsedProofs", [&] { usedProofs.load(minuteOf(clock)); });
}

void DigiMessages::answerInfoRequest(const std::string& From)
{
    // Any station may ask, so answers are rationed to keep the channel free.
    const QDateTime now = clock.now();
    // Invalid until the first answer, so the first request after start is answered without a wait.
    if (lastInfoAnswer.isValid()) {
        const qint64 since = lastInfoAnswer.secsTo(now);
        // A negative span means the clock was set back; answering then avoids silence until it
        // catches up. At 29 seconds the request is dropped, at 30 it is answered, and dropped
        // requests do not lengthen the wait.
        if (since >= 0 && since < InfoAnswerInterval) {
            monitor.AddMonitorLine("REQINFO from " + From + " not answered - rate limit, one answer every "
                                   + std::to_string(InfoAnswerInterval) + " seconds");
            return;
        }
    }
    lastInfoAnswer = now;
    SendPos();
    SendDigiInfo();
}

bool DigiMessages::ActionCommands(Packet& packet, std::string From, std::string To, std::string Data, int Port)
{
    bool digisStored = false;
    tracer.run("ActionCommands", [&] {
        if (Data.starts_with("{{C")) {
            const std::string body = asciiUpper(Data.substr(3));
            const auto comma = body.find(',');
            const std::string command = body.substr(0, comma);
            const std::string argument = comma == std::string::npos ? std::string() : body.substr(comma + 1);

            if (command == "REQINFO") {
                answerInfoRequest(From);
            } else if (command == "DIGI OFF" || command == "DIGI ON") {
                if (!bRemoteCommandAllowed(packet, From, To, command, argument, Port))
                    return;
                const bool on = command == "DIGI ON";
                settings.Enabled = on;
                packet.Message = (on ? "Digi Command - Digi Enabled by " : "Digi Command - Digi Disabled by ") + From;
                DigiTxCount = 9999; // announce the new state now
                tmrTx_Timer();
            } else if (command == "SHUTDOWN") {
                if (!bRemoteCommandAllowed(packet, From, To, command, argument, Port))
                    return;
                ShutdownRequested = true;
                packet.Message = "Digi Command - Digi shutdown by " + From;
            } else if (command == "DIGIS") {
                packet.Message = "Digi Command - Active digis from " + From;
                if (DigiFromEntry* entry = findDigiFrom(digiFrom, From)) {
                    entry->DigiingFrom = argument;
                    digisStored = true;
                }
            }
        } else if (Data.starts_with("{{P")) {
            packet.Message = "Digi Command -  Digi position " + From;
            DigiFromEntry* entry = findDigiFrom(digiFrom, From);
            if (!entry)
                return;
            // Fixed positions, as a dotted DD.MM.mmN,DDD.MM.mmE position lays them out.
            entry->DigiFromLat = dottedToCompact(textPart(Data, 3, 9), LatDegreeDigits);
            entry->DigiFromLon = dottedToCompact(textPart(Data, 13, 10), LonDegreeDigits);
            entry->DigiFromLast = lastHeardNow(clock);
        }
    });
    return digisStored;
}

} // namespace kestrin
