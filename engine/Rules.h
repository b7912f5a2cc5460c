// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Packet.h"

#include <string>
#include <vector>

namespace kestrin {

struct Context;

// Keeps only the characters 32..127 of Data.
void Filter(Context& ctx, Packet& packet);

// True for internet traffic ("TCPIP" in the header or data) while IgnoreIgate is on.
bool bCheckIgate(Context& ctx, const Packet& packet);

// The first rule whose pattern matches From decides: "-" refuses, any other sign accepts.
// No matching rule refuses.
bool CheckRules(Context& ctx, const Packet& packet);

// Accepts a frame by the digipeater that last repeated it (the last marked
// element); a refusal leaves "Ignored Digi from <call>" in Message.
bool bOkFrom(Context& ctx, Packet& packet, const std::vector<std::string>& elements, int lastIndex);

} // namespace kestrin
