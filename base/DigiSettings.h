// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

constexpr int TableSize = 101; // every table: indices 0..100
constexpr int MaxRoutes = 16;  // "Route 0" to "Route 15"

// The settings record. Fields are named after their stored keys; everything
// starts false, 0 or empty until the settings are loaded.
struct DigiSettings {
    bool Enabled = false;
    bool IgnoreIgate = false;
    int16_t Dupe = 0;
    std::string Alias;
    std::string SubAlias;
    bool EnableWide = false;
    bool EnableTrace = false;
    std::string Callsign;
    int16_t Port = 0;
    std::string IPAddress;
    std::string IPPort;
    bool AlwaysDigiMobiles = false;
    bool SupressLong = false;
    bool Log = false;
    int16_t Buffer = 0;
    int16_t DigiTxInterval = 0;
    std::string DigiTxPath;
    int16_t DigiTxPort = 0;
    std::string Latitude;  // dotted form, as typed; when not both stored, taken from UI-View32
    std::string Longitude; // dotted form, as typed
    // The position is the station's own, stored or typed in the Setup dialog, and so saved; one
    // read from UI-View32 is read there again at every start.
    bool OwnPosition = false;
    std::vector<std::string> RemoteCommandFrom; // senders whose remote commands are obeyed; stored comma-separated
    // Shared with the peers; when set, a remote command is obeyed only with its proof. Never logged or shown.
    std::string RemoteCommandKey;

    // Opt-in options: off while their keys are absent, and absent from the store until set.
    bool OwnCallInWide = false;         // SubAlias* before a used WIDEn-N hop, as Dire Wolf writes it
    int16_t MaxHops = 0;                // hops a WIDEn-N or TRACEn-N next hop may ask; 0: any
    int16_t MaxPerSourcePerMinute = 0;  // repeats per source callsign; 0: any
    int16_t MaxRepeatsPerMinute = 0;    // repeats of all sources on one port; 0: any
    bool NewDigisAllowed = false;       // a digipeater entered in the digi-from table starts accepted
    int16_t BeaconInterval = 0;         // minutes between APRS position beacons; 0: none
    std::string BeaconSymbol;           // symbol table and code, "/#" when not set
    std::string BeaconComment;
    std::string BeaconPath;
    // "Beacon 1".."Beacon 100": further beacons and objects, each line as written (network/AprsBeacon.h); 0 unused.
    std::array<std::string, TableSize> Beacons{};
    // The digipeater's role.
    bool DirectOnly = false;     // only frames no digipeater has repeated yet: a fill-in
    int16_t ViscousDelay = 0;    // seconds a repeat waits for another digipeater to take it; 0: sent at once
    std::string Preempt;         // Off, Trace, Mark or Drop: taking this station's name from later in the path
    bool RegionalDigi = false;   // only frames whose position lies in a stored region, or that have none
    std::string Filter;          // a packet filter expression the frame must pass; empty: none
    // "Route k=FROM>TO [filter]": a frame heard on port FROM is decided for port TO, and repeated there
    // when it passes the filter too. With none, each enabled port repeats to itself.
    std::array<std::string, MaxRoutes> Routes{};
    // "Callsign n", "SubAlias n": the station's names on port n (1..101, as "Port=n" numbers them); empty:
    // the station's own. Index 0 is unused.
    std::array<std::string, TableSize + 1> PortCallsign{};
    std::array<std::string, TableSize + 1> PortSubAlias{};

    // The engine: "AGW", or a KISS TNC ("KISS-TCP" at IPAddress and IPPort, "KISS-Serial" on SerialDevice).
    std::string Interface;
    std::string SerialDevice; // "/dev/ttyUSB0", "COM3"
    std::string SerialBaud;   // kept as typed, as IPPort is
    // Sent to a KISS TNC at each connect; -1: not set, the TNC keeps its own.
    int16_t KissTxDelay = -1; // in 10 ms
    int16_t KissPersist = -1; // 0..255
    int16_t KissSlotTime = -1; // in 10 ms
    // [Link 1] to [Link 3]: further engines, each holding only the engine keys above; read at start.
    std::vector<DigiSettings> Links;

    // The channel statistics.
    int16_t TelemetryInterval = 0; // minutes between APRS telemetry reports; 0: none
    // The data folder.
    int16_t KeepLogDays = 0; // days of daily frame logs kept, today's included; 0: all
    // The status page (web/): served while HttpPort is other than 0, read-only.
    std::string HttpAddress;  // where it listens; loopback unless set
    std::string HttpPort;     // kept as typed, as IPPort is; "0": no page
    std::string HttpPassword; // HTTP basic authentication, needed off loopback. Never logged or shown.
    // The IGate ([IGate]): off while Servers names no server.
    std::string IGateServers;      // "host:port,host:port", tried in turn
    std::string IGatePasscode;     // empty: computed from the callsign
    std::string IGateFilter;       // sent at login: what APRS-IS sends us
    std::string IGateCallsign;     // empty: SubAlias
    bool IGateTx = false;          // messages from APRS-IS go on the air
    int16_t IGateHeardMinutes = 30;
    int16_t IGateMaxHopsTo = 2;
    std::string IGateTxLimit;      // "per minute/per 5 minutes"
    std::string IGateTxPath;
    int16_t IGateStatusMinutes = 0; // 0: no status beacon
    bool IGateDigiWhenIsDown = false;
    std::string RfToIsFilter;      // limits what goes up; empty: everything gateable
    std::string IsToRfFilter;      // passes other packets down, under the same limit

    // Bits per second on air of each port, as PortEnabled numbers them, for the airtime estimate; 0: not set.
    std::array<int32_t, TableSize> PortBaud{};
};

// The station's names on a port (1-based, as "Port=n" numbers it): "Callsign n" and "SubAlias n"
// where set, its own otherwise.
inline const std::string& callsignOf(const DigiSettings& s, int port)
{
    const bool own = port >= 1 && port <= TableSize && !s.PortCallsign[static_cast<size_t>(port)].empty();
    return own ? s.PortCallsign[static_cast<size_t>(port)] : s.Callsign;
}
inline const std::string& subAliasOf(const DigiSettings& s, int port)
{
    const bool own = port >= 1 && port <= TableSize && !s.PortSubAlias[static_cast<size_t>(port)].empty();
    return own ? s.PortSubAlias[static_cast<size_t>(port)] : s.SubAlias;
}

using RuleTable = std::array<std::string, TableSize>;
using PortEnabled = std::array<bool, TableSize>;
using PortDescriptions = std::array<std::string, TableSize>;

} // namespace kestrin
