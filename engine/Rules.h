// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/Packet.h"
#include "engine/DecisionTrace.h"
#include "errors/Tracer.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Keeps only the characters 32..127 of Data.
void Filter(const Tracer& tracer, Packet& packet);

// True for internet traffic ("TCPIP" in the header or data) while IgnoreIgate is on.
bool bCheckIgate(const Tracer& tracer, const DigiSettings& settings, const Packet& packet);

// The first rule whose pattern matches From decides: "-" refuses, any other sign accepts.
// No matching rule refuses.
bool CheckRules(const Tracer& tracer, const RuleTable& rules, const DecisionTrace& decisions, const Packet& packet);

inline constexpr std::string_view IgnoredDigiFrom = "Ignored Digi from ";
// A rule in force that never decides: an earlier rule matches every source it matches.
struct ShadowedRule {
    size_t rule, by; // indices into the rule table
    bool operator==(const ShadowedRule&) const = default;
};
// The rules before the first empty one that are shadowed, each by the first rule that does it.
// A malformed pattern matches nothing, so it shadows nothing.
std::vector<ShadowedRule> shadowedRules(const RuleTable& rules);
// "Rule 2 "-QQ1AB" never decides: rule 0 "+*" matches every source it matches"
std::string shadowReason(const RuleTable& rules, const ShadowedRule& shadowed);

// Accepts a frame by the digipeater that last repeated it (the last marked
// element); a refusal leaves "Ignored Digi from <call>" in Message. A digipeater
// the table does not hold is accepted under newDigisAllowed, as it would be
// once entered.
bool bOkFrom(const Tracer& tracer, const DigiFromTable& digiFrom, const DecisionTrace& decisions, Packet& packet,
             const std::vector<std::string>& elements, int lastIndex, bool newDigisAllowed);

// What an operator can do about a refusal of the digipeater call: the way its refusal is explained.
std::string digiFromWaysOut(const DigiFromTable& digiFrom, const std::string& call);

} // namespace kestrin
