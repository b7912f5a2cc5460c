// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/DigiMessages.h"

#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "network/Coordinates.h"
#include "network/UpdateDigiFrom.h"

#include <algorithm>
#include <limits>

namespace kestrin {

namespace {

constexpr const char* BeaconDestination = "CQ";

} // namespace

void DigiMessages::send(const std::string& To, const std::string& Via, const std::string& Data)
{
    sender.SendUIFrame(trimBlanks(settings.SubAlias), To, Via, Data, settings.DigiTxPort + 1, "U");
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
    tracer.passOver([&] {
        const char* data = command == RemoteCommand::DigiOff  ? "{{CDIGI OFF"
                           : command == RemoteCommand::DigiOn ? "{{CDIGI ON"
                                                              : "{{CSHUTDOWN";
        send(To, settings.DigiTxPath, data);
    });
}

void DigiMessages::tmrTx_Timer()
{
    tracer.run("tmrTx_Timer", [&] {
        // While SubAlias equals Callsign nothing resets the count; it rests at the top.
        if (DigiTxCount < std::numeric_limits<int16_t>::max())
            ++DigiTxCount;
                if (DigiTxCount < settings.DigiTxInterval || settings.SubAlias == settings.Callsign)
            return;
        DigiTxCount = 0;
        if (!settings.Latitude.empty() && !settings.Longitude.empty()) {
            SendPos();
            SendDigiInfo();
        }
    });
}

bool DigiMessages::bRemoteCommandAllowed(const std::string& From, const std::string& To) const
{
    const auto& allowed = settings.RemoteCommandFrom;
    return To == settings.SubAlias && std::find(allowed.begin(), allowed.end(), From) != allowed.end();
}

void DigiMessages::answerInfoRequest(const std::string& From)
{
    // Any station may ask, so answers are rationed to keep the channel free.
    const QDateTime now = clock.now();
    if (lastInfoAnswer.isValid()) {
        const qint64 since = lastInfoAnswer.secsTo(now);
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

bool DigiMessages::ActionCommands(Packet& packet, std::string From, std::string To, std::string Data)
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
                if (!bRemoteCommandAllowed(From, To))
                    return;
                const bool on = command == "DIGI ON";
                settings.Enabled = on;
                packet.Message = (on ? "Digi Command - Digi Enabled by " : "Digi Command - Digi Disabled by ") + From;
                DigiTxCount = 9999; // announce the new state now
                tmrTx_Timer();
            } else if (command == "SHUTDOWN") {
                if (!bRemoteCommandAllowed(From, To))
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
