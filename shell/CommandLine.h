// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <string>

namespace kestrin {

// The program's exit statuses, as --help lists them.
enum ExitStatus {
    Stopped = 0,
    AlreadyRunning = 1,
    CallsignNotSet = 2,
    SettingsNotSaved = 3,
    FolderUnusable = 4,
    NotAllSent = 5, // saved, but the stop ended before the engine took everything, the unregister among it
    UsageError = 64, // as sysexits.h numbers it
    NoInput = 66,    // --explain: the file cannot be read
    WindowsMissing = 69, // the windows' module cannot be loaded
};

// How an orderly stop ends: the save first, then whether everything reached the engine.
inline ExitStatus stopStatus(bool saved, qint64 unsentBytes)
{
    return !saved ? SettingsNotSaved : unsentBytes > 0 ? NotAllSent : Stopped;
}

// kestrin [--headless] [--store DIR] [--data-dir DIR] [--explain FILE] [--stats] [--help] [--version]
struct CommandLine {
    enum class Action { Run, Explain, Stats, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    bool headless = false;
    QString store;
    QString dataDir;
    QString explain; // the file of frames for a dry run
    std::string text; // the help text, or what was wrong, ready to print
};

// The arguments include the program's name first, as QCoreApplication::arguments() gives them.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultStore, const QString& defaultData);

} // namespace kestrin
