// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the command line, the folders, one instance per store folder,
// the start-up checks, then the station.

#include "base/Clock.h"
#include "digipeater/Context.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "gui/MessageBoxes.h"
#include "gui/Module1.h"
#include "shell/CommandLine.h"
#include "shell/ConsoleMessages.h"
#include "shell/Explain.h"
#include "shell/HeadlessView.h"
#include "shell/QtMessages.h"
#include "shell/StartupChecks.h"
#include "shell/Station.h"
#include "shell/TerminationSignals.h"
#include "shell/WebPlace.h"
#include "shell/Version.h"
#include "stats/StatsTable.h"
#include "web/WebServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

using namespace kestrin;

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(versionText()));

    // --- The command line, before the application: only the windows need a display ---
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine =
        parseCommandLine(arguments, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    switch (commandLine.action) {
    case CommandLine::Action::ShowHelp:
        std::cout << commandLine.text << std::flush;
        return Stopped;
    case CommandLine::Action::ShowVersion:
        std::cout << "Kestrin " << versionText() << std::endl;
        return Stopped;
    case CommandLine::Action::UsageError:
        std::cerr << commandLine.text << std::flush;
        return UsageError;
    case CommandLine::Action::Explain:
        return runExplain(commandLine.explain, commandLine.store, std::cout, std::cerr);
    case CommandLine::Action::Stats:
        return runStats(commandLine.dataDir, commandLine.store, QDateTime::currentDateTime(), std::cout, std::cerr)
                   ? Stopped
                   : FolderUnusable;
    case CommandLine::Action::Run:
        break;
    }

    const bool windows = !commandLine.headless;
    const std::unique_ptr<QCoreApplication> app =
        windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ConsoleMessages consoleMessages(std::cerr);
    MessageBoxes messageBoxes;
    UserMessages& messages = windows ? static_cast<UserMessages&>(messageBoxes) : consoleMessages;

    // --- The folders, and one instance per store folder ---
    const PreparedFolder storeFolder = prepareFolder(commandLine.store, "--store");
    const PreparedFolder dataFolder = prepareFolder(commandLine.dataDir, "--data-dir");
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
    if (windows) // the status window runs the same start-up checks, as message boxes
        return Main(ctx, settingsStore, messages);

    HeadlessView view(std::cout);
    StationOptions timing;
    timing.headless = true;
    Station station(ctx, settingsStore, messages, timing);
    view.follow(station);
    // Before the load, which can take seconds over a big log: a stop asked then is an orderly one too.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &station, &Station::Unload);

    // --- The start-up checks: each one line for the user, and in the error log ---
    station.load();
    for (const StartupFinding& finding : startupChecks(ctx, settingsStore, MessagesFor::Headless)) {
        tellAtStart(ctx, messages, finding);
        if (finding.stop)
            return *finding.stop;
    }

    // --- The headless station ---
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, &station, &Station::Unload);
    QObject::connect(&station, &Station::connecting, &station,
                     [](const std::string& engine) { std::cerr << "Connecting to " << engine << std::endl; });
    const std::string storeFile = QFile::encodeName(settingsStore.fileOf("Kestrin")).toStdString();
    QObject::connect(&station, &Station::unloaded, app.get(), [&storeFile, &station](bool saved) {
        if (saved)
            std::cerr << "Stopped; settings saved to " << storeFile << std::endl;
        QCoreApplication::exit(stopStatus(saved, station.unsentAtStop()));
    });

    // The status page, while HttpPort is set: the station runs on without it when it cannot listen.
    std::optional<WebServer> web;
    if (webPlace(ctx.settings).port != 0) {
        web.emplace(ctx, station);
        if (const std::string problem = web->start(); !problem.empty())
            tellAtStart(ctx, messages,
                        {"The status page cannot listen on " + ctx.settings.HttpAddress + ":" + ctx.settings.HttpPort +
                             ": " + problem + ". Set another HttpPort= in " + storeFile + ", then start Kestrin again.",
                         UserMessages::Icon::Exclamation});
        else
            std::cerr << "Status page on http://" << ctx.settings.HttpAddress << ":" << web->port() << "/" << std::endl;
    }

    station.start();
    return app->exec();
}
