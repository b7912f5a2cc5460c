// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/CommandLine.h"

class QWidget;

namespace kestrin {

struct Context;
class MIDForm1;
class SettingsStore;
class UserMessages;

// Moves window so that its centre lies on the centre of the status window.
void CenterOnMain(QWidget& window, const MIDForm1& main);

// The program under the windows, once it is the only instance: the main
// window with the status window, the splash over it, then the event loop
// until the main window has closed. The exit status of the last unload.
ExitStatus Main(Context& ctx, SettingsStore& store, UserMessages& messages);

} // namespace kestrin
