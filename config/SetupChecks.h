// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"
#include "config/IGateSetup.h"
#include "base/DigiSettings.h"
#include "transport/Interfaces.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrin {

constexpr int SetupPorts = 33; // the port list shows AGWPE ports 0..32

// The texts of the Setup dialog's number fields of [Digi], by objectName: the
// settings table describes each, and Ok checks each against its key's range.
using NumberEntries = std::map<std::string, std::string, std::less<>>;
// As the fields show the settings; a field of a key left unset is empty.
NumberEntries numberEntriesOf(const DigiSettings& settings);
// Each at its key's default.
NumberEntries defaultNumberEntries();

// What the Setup dialog holds when Ok is pressed: its texts (8-bit) and ticks.
struct SetupEntries {
    std::vector<std::string> rules; // the rows of lstRules
    std::string callsign, latitude, longitude, path;
    bool log = false, enableDigi = false, ignoreIgate = false;
    std::string alias, subAlias, remoteCommandFrom, remoteCommandKey;
    bool trace = false, wide = false, alwaysDigiMobiles = false;
    std::array<bool, SetupPorts> ports{};
    std::string ipAddress;
    std::string interface{interfaces::Agw}, serialDevice;
    bool ownCallInWide = false;
    bool newDigisAllowed = false;
    std::string beaconSymbol = "/#", beaconComment, beaconPath;
    bool directOnly = false, regionalDigi = false;
    std::string preempt = "Off";
    std::string filter;
    NumberEntries numbers = defaultNumberEntries();
    IGateEntries igate;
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

// A call of the settings that cannot go on the air: it does not fit an AX.25 address.
struct UnfitCall {
    const char* key;   // in [Digi]
    const char* field; // the Setup dialog's control
    const char* label; // and its label
    const char* tab;   // and its tab
    std::string call = {};
    std::string reason = {};
};
// The first such call, in the order Callsign, SubAlias, each item of Alias, RemoteCommandFrom,
// DigiTxPath and BeaconPath; an empty SubAlias or path is none.
std::optional<UnfitCall> unfitCall(const DigiSettings& settings);
// The first of the station's names on a port ("Callsign 2", "SubAlias 2") that does not fit an AX.25 address.
struct UnfitPortName {
    std::string key; // "Callsign 2"
    std::string call, reason;
};
std::optional<UnfitPortName> unfitPortName(const DigiSettings& settings);
// What fits, for the messages that refuse a call.
inline constexpr const char* AddressRule = "A call is 1 to 6 capital letters A-Z or digits, with an SSID -0 to -15 "
                                           "if any, such as QQ0DIG-1";
// Why the remote command key cannot carry the proof alike on every machine; empty when it can.
std::string keyProblem(std::string_view key);

// Whether the key code may be typed into a number field.
bool CheckNum(int nKey, bool bAllowNegative);

} // namespace kestrin
