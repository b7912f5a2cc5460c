// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"
#include "base/DigiSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrin {

struct Context;

constexpr int SetupPorts = 33; // the port list shows AGWPE ports 0..32

// What the Setup dialog holds when Ok is pressed: its texts (8-bit) and ticks.
struct SetupEntries {
    std::vector<std::string> rules; // the rows of lstRules
    std::string callsign, latitude, longitude, txInterval, txPort, path, buffer;
    bool log = false, enableDigi = false, ignoreIgate = false;
    std::string alias, subAlias, remoteCommandFrom;
    bool trace = false, wide = false, alwaysDigiMobiles = false;
    std::string dupe;
    std::array<bool, SetupPorts> ports{};
    std::string ipAddress, hostPort;
    bool ownCallInWide = false;
    std::string maxHops = "0", maxPerSourcePerMinute = "0";
    std::string beaconInterval = "0", beaconSymbol = "/#", beaconComment, beaconPath;
};

struct SetupMessage {
    std::string title, text;
    UserMessages::Icon icon = UserMessages::Icon::Exclamation;
    bool operator==(const SetupMessage&) const = default;
};

// The check that failed, and the objectName of the control to correct.
struct SetupRefusal {
    SetupMessage message;
    std::string field;
};

// The values Ok writes, each into the field of the same name.
struct SetupApplied {
    std::string Callsign, Latitude, Longitude;
    int16_t DigiTxInterval = 0, DigiTxPort = 0;
    std::string DigiTxPath;
    int16_t Buffer = 0;
    bool Log = false, Enabled = false, IgnoreIgate = false;
    RuleTable rules{};
    std::string Alias, SubAlias;
    std::vector<std::string> RemoteCommandFrom;
    bool EnableTrace = false, EnableWide = false, AlwaysDigiMobiles = false;
    int16_t Dupe = 0;
    std::array<bool, SetupPorts> ports{};
    std::string IPAddress, IPPort;
    bool OwnCallInWide = false;
    int16_t MaxHops = 0, MaxPerSourcePerMinute = 0, BeaconInterval = 0;
    std::string BeaconSymbol, BeaconComment, BeaconPath;
};

struct SetupOutcome {
    std::vector<SetupMessage> warnings; // shown in their place; the checks go on after them
    std::variant<SetupRefusal, SetupApplied> result;
};

// Every check of Ok in its order; nothing is applied unless all pass.
SetupOutcome checkSetup(const SetupEntries& entries);
void applySetup(const SetupApplied& applied, Context& ctx);

// Whether the key code may be typed into a number field.
bool CheckNum(int nKey, bool bAllowNegative);

} // namespace kestrin
