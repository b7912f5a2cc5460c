// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "config/SettingsStore.h"
#include "errors/Tracer.h"

namespace kestrin {

// The station's position from a UI-View32 installation, when the store holds none of its own.
void uiViewFallback(const Tracer& tracer, SettingsStore& store, DigiSettings& s);

} // namespace kestrin
