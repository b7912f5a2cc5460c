// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/SettingsStore.h"
#include "errors/StationRecords.h"

namespace kestrin::test {

// The context's records that the settings store keeps.
inline StoredRecords storedRecords(StationRecords& ctx)
{
    return {ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions};
}

} // namespace kestrin::test
