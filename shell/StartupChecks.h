// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"
#include "shell/CommandLine.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct Context;
class SettingsStore;

// What a person must hear before the station runs, one line each. Headless
// start-up prints them; the windows show them as messages.

// Who reads them: headless, the person edits Kestrin.ini; under the windows,
// the Setup dialog, and the messages name its tab and field.
enum class MessagesFor { Headless, Windows };

// Where and how to set the callsign.
std::string callsignNotSetMessage(const std::string& callsign, const SettingsStore& store);

// A folder named on the command line, made absolute and created when missing;
// `problem` says why it cannot be used.
struct PreparedFolder {
    QString path;
    std::string problem; // empty: usable
};
PreparedFolder prepareFolder(const QString& folder, std::string_view option);
// Why no file can be created in the folder; empty when one can.
std::string unwritableFolder(const QString& folder, std::string_view option);

// After loading: what the store's files held that could not be used, and the
// settings under which the station will repeat or beacon nothing.
std::vector<std::string> startupWarnings(const Context& ctx, const SettingsStore& store, MessagesFor reader);
// Why the daily frame logs cannot be written to the data folder; empty when they can.
std::string logFolderProblem(const QString& dataDir, MessagesFor reader);

// One thing the start-up checks found, for the user to hear.
struct StartupFinding {
    std::string text;
    UserMessages::Icon icon;
    // Headless, the station does not start: the program ends with this status.
    std::optional<ExitStatus> stop = {};
    bool logged = true; // also written to the error log
};

// Every check after loading, computed at once, in the order told. Headless a
// finding that stops the start is the only one. Under the windows none stops
// it: the Setup dialog has already asked for a placeholder callsign, an
// unreadable Kestrin.ini is among the store's notices, and a call or key that
// cannot be used is told first, for the Setup dialog to correct.
std::vector<StartupFinding> startupChecks(const Context& ctx, const SettingsStore& store, MessagesFor reader);

// A start-up finding, shown to the user and, if it is to be, written to the error log.
void tellAtStart(Context& ctx, UserMessages& messages, const StartupFinding& finding);
// The findings in one message, under the gravest one's icon, rather than a box for each.
void tellAllAtStart(Context& ctx, UserMessages& messages, const std::vector<StartupFinding>& findings);

} // namespace kestrin
