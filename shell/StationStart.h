// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;

// The start that the windows and the headless station share: the store and
// data folders, one instance per store folder, the context and the settings
// store. `run` goes on from there, and its status is the program's; a folder
// or a lock that cannot be had ends the start with its own status instead.
int startStation(const QString& store, const QString& dataDir, UserMessages& messages,
                 const std::function<int(Context&, SettingsStore&)>& run);

} // namespace kestrin
