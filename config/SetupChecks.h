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

constexpr int SetupPorts = 33; // the port list shows AGWPE ports 0..32

// What the Setup dialog holds when Ok is pressed: its texts (8-bit) and ticks.
struct SetupEntries {
    std::vector<std::string> rules; // the rows of lstRules
    std::string callsign, latitude, longitude, txInterval, txPort, path, buffer;
    bool log = false, enableDigi = false, ignoreIgate = false;
    std::string alias, subAlias, remoteCommandFrom, remoteCommandKey;
    bool trace = false, wide = false, alwaysDigiMobiles = false;
    std::string dupe;
    std::array<bool, SetupPorts> ports{};
    std::string ipAddress, hostPort;
    std::string interface = "AGW", serialDevice, serialBaud = "9600";
    std::string kissTxDelay, kissPersist, kissSlotTime; // empty: not set
    bool ownCallInWide = false;
    std::string maxHops = "0", maxPerSourcePerMinute = "0";
    std::string beaconInterval = "0", beaconSymbol = "/#", beaconComment, beaconPath;
    bool directOnly = false, regionalDigi = false;
    std::string viscousDelay = "0", preempt = "Off";
    std::string filter;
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
    std::size_t column = 0; // where in the field's text it went wrong, from 1; 0: the field as a whole
};

// The values Ok writes: the settings the dialog edits (the others are not
// applied), the rules and the port switches.
struct SetupApplied : DigiSettings {
    RuleTable rules{};
    std::array<bool, SetupPorts> ports{};
};

struct SetupOutcome {
    std::vector<SetupMessage> warnings; // shown in their place; the checks go on after them
    std::variant<SetupRefusal, SetupApplied> result;
};

// Every check of Ok in its order; nothing is applied unless all pass.
SetupOutcome checkSetup(const SetupEntries& entries);
void applySetup(const SetupApplied& applied, DigiSettings& settings, RuleTable& rules, PortEnabled& portEnabled);

// Whether the key code may be typed into a number field.
bool CheckNum(int nKey, bool bAllowNegative);

} // namespace kestrin
