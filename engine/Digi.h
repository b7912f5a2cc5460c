// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Packet.h"

namespace kestrin {

struct Context;

// Decides whether this station repeats the frame: leaves the rewritten path in
// TxVia and an empty Message, or the reason in Message.
void Digi(Context& ctx, Packet& packet);

} // namespace kestrin
