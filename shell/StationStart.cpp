// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StationStart.h"

#include "base/Clock.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"
#include "shell/CommandLine.h"
#include "shell/QtMessages.h"
#include "shell/StartupChecks.h"

#include <QDir>
#include <QLockFile>

#include <csignal>

namespace kestrin {

int startStation(const QString& store, const QString& dataDir, UserMessages& messages,
                 const std::function<int(Context&, SettingsStore&)>& run)
{
    const PreparedFolder storeFolder = prepareFolder(store, "--store");
    const PreparedFolder dataFolder = prepareFolder(dataDir, "--data-dir");
    for (const PreparedFolder* folder : {&storeFolder, &dataFolder}) {
        if (!folder->problem.empty()) {
            messages.show("Kestrin", folder->problem, UserMessages::Icon::Critical);
            return FolderUnusable;
        }
    }

    SystemClock clock;
    Context ctx(clock, dataFolder.path);
    // Before the lock, so that the lock's own warnings at the very end are caught too.
    const QtMessagesToLog qtMessages(ctx.errorLog);

    QLockFile instance(QDir(storeFolder.path).filePath(QStringLiteral("Kestrin.lock")));
    instance.setStaleLockTime(0); // only a lock whose process is gone is stale
    if (!instance.tryLock(0)) {
        if (instance.error() == QLockFile::LockFailedError) {
            messages.show("Ferrow Error",
                          "You are already running Kestrin please switch to the currently running version.",
                          UserMessages::Icon::Exclamation);
            return AlreadyRunning;
        }
        messages.show("Kestrin",
                      "Cannot create the lock file in " + storeFolder.path.toStdString() +
                          (onFullDisk(storeFolder.path)
                               ? ": the disk is full. Free some space on it, or name another folder with --store."
                               : ". Check that this user can write to the folder."),
                      UserMessages::Icon::Critical);
        return FolderUnusable;
    }

    SettingsStore settingsStore(storeFolder.path);
    // A reader of the output that goes away must not end the station before it saves.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit reached by a log is a failed write to report, not the end of the station.
    std::signal(SIGXFSZ, SIG_IGN);
    return run(ctx, settingsStore);
}

} // namespace kestrin
