// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the command line, then the headless station, or the windows from
// their module; either runs the folders, one instance per store folder and
// the start-up checks the same way.

#include "config/SettingsStore.h"
#include "digipeater/Context.h"
#include "shell/CommandLine.h"
#include "shell/ConsoleMessages.h"
#include "shell/Explain.h"
#include "shell/HeadlessView.h"
#include "shell/StartupChecks.h"
#include "shell/Station.h"
#include "shell/StationStart.h"
#include "shell/TerminationSignals.h"
#include "shell/Version.h"
#include "shell/WebPlace.h"
#include "shell/WindowsModule.h"
#include "stats/StatsTable.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include <iostream>
#include <optional>

using namespace kestrin;

namespace {

int runHeadless(Context& ctx, SettingsStore& settingsStore, UserMessages& messages)
{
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
    QCoreApplication* app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, &station, &Station::Unload);
    QObject::connect(&station, &Station::connecting, &station,
                     [](const std::string& engine) { std::cerr << "Connecting to " << engine << std::endl; });
    const std::string storeFile = QFile::encodeName(settingsStore.fileOf("Kestrin")).toStdString();
    QObject::connect(&station, &Station::unloaded, app, [&storeFile, &station](bool saved) {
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
    return QCoreApplication::exec();
}

// The windows' module, from beside the program (a build folder) or from the
// installed plugin folder; before any application exists, so the program's
// own folder comes from the kernel.
int openWindows(int& argc, char** argv, const CommandLine& commandLine)
{
    const QString file = QStringLiteral(KESTRIN_WINDOWS_FILE);
    QStringList reasons;
    for (const QString& folder :
         {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(), QStringLiteral(KESTRIN_PLUGIN_DIR)}) {
        if (folder.isEmpty()) // no /proc: never a module from the working folder instead
            continue;
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path)) {
            reasons << QStringLiteral("no %1 in %2").arg(file, folder);
            continue;
        }
        QLibrary module(path);
        if (!module.load()) {
            reasons << module.errorString();
            continue;
        }
        // Never unloaded once run: the windows' objects and their static data live to the end.
        if (auto* windows = reinterpret_cast<decltype(&kestrinWindows)>(module.resolve("kestrinWindows")))
            return windows(&argc, argv, QFile::encodeName(commandLine.store).constData(),
                           QFile::encodeName(commandLine.dataDir).constData());
        module.unload();
        reasons << path + QStringLiteral(" is not Kestrin's windows module: it has no kestrinWindows");
    }
    ConsoleMessages(std::cerr)
        .show("Kestrin",
              "The windows cannot open: " + reasons.join(QStringLiteral("; ")).toStdString() +
                  ". Install Kestrin again to have them, or run kestrin --headless.",
              UserMessages::Icon::Critical);
    return WindowsMissing;
}

} // namespace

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
    if (!commandLine.headless)
        return openWindows(argc, argv, commandLine);

    // Qt's own event loop rather than GLib's: GLib wakes its loop and polls again each time a socket's
    // write watch comes and goes, which a repeat on TCP does per frame. Only this application takes it.
    const bool setByUser = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!setByUser)
        qputenv("QT_NO_GLIB", "1");
    const QCoreApplication app(argc, argv);
    if (!setByUser)
        qunsetenv("QT_NO_GLIB");
    ConsoleMessages messages(std::cerr);
    return startStation(commandLine.store, commandLine.dataDir, messages,
                        [&messages](Context& ctx, SettingsStore& settingsStore) {
                            return runHeadless(ctx, settingsStore, messages);
                        });
}
