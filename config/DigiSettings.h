#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

constexpr int TableSize = 101; // every table: indices 0..100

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
    std::vector<std::string> RemoteCommandFrom; // senders whose remote commands are obeyed; stored comma-separated
};

using RuleTable = std::array<std::string, TableSize>;
using PortEnabled = std::array<bool, TableSize>;
using PortDescriptions = std::array<std::string, TableSize>;

} // namespace kestrin
