// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/WindowsModule.h"

#include "gui/MessageBoxes.h"
#include "gui/Module1.h"
#include "shell/StationStart.h"

#include <QApplication>
#include <QFile>

using namespace kestrin;

int kestrinWindows(int* argc, char** argv, const char* store, const char* dataDir)
{
    // Before the folders: a folder that cannot be used is told in a message box.
    QApplication app(*argc, argv);
    MessageBoxes messages;
    // The status window runs the same start-up checks, as message boxes.
    return startStation(QFile::decodeName(store), QFile::decodeName(dataDir), messages,
                        [&messages](Context& ctx, SettingsStore& settings) { return Main(ctx, settings, messages); });
}
