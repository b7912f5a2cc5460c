// Start-up: the command line, one instance per store folder, then the station.

#include "base/Clock.h"
#include "digipeater/Context.h"
#include "config/SettingsStore.h"
#include "shell/ConsoleMessages.h"
#include "shell/HeadlessView.h"
#include "shell/Station.h"
#include "shell/TerminationSignals.h"
#include "shell/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <csignal>
#include <iostream>

using namespace kestrin;

namespace {

// The values are the process's exit statuses, which scripts and service managers can test, so keep
// the numbers stable.
enum ExitStatus {
    Stopped = 0,
    AlreadyRunning = 1,
    CallsignNotSet = 2,
    SettingsNotSaved = 3,
    FolderUnusable = 4,
    NotAllSent = 5, // saved, but the stop ended before the engine took the unregister
};

// An absolute folder that exists, or empty.
QString preparedFolder(const QString& folder)
{
    // A relative path is taken from the working directory. mkpath also succeeds when the folder is
    // already there, so empty means it could not be made.
    const QString path = QDir(folder).absolutePath();
    return QDir().mkpath(path) ? path : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Set before the standard locations are asked for: Qt builds both default folders from the
    // application name.
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(versionText()));

    const QString defaultStore = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString defaultData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An APRS digipeater over an AGW-protocol packet engine "
                                                    "(AGWPE, Dire Wolf)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without windows: status lines on standard output, "
                                                     "messages on standard error."));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Settings store folder, holding Kestrin.ini (default: %1).")
                                       .arg(defaultStore),
                                   QStringLiteral("DIR"), defaultStore);
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of the daily frame logs and LogError.Log "
                                                    "(default: %1).")
                                         .arg(defaultData),
                                     QStringLiteral("DIR"), defaultData);
    parser.addOptions({headless, store, dataDir});
    // Exits the process itself for --help, --version and options it doesn't know, so none of these
    // creates a folder or takes the lock.
    parser.process(app);

    ConsoleMessages messages(std::cerr);
    if (!parser.isSet(headless))
        messages.show("Kestrin", "The desktop windows are not built yet; running headless.",
                      UserMessages::Icon::Information);

    const QString storeFolder = preparedFolder(parser.value(store));
    const QString dataFolder = preparedFolder(parser.value(dataDir));
    if (storeFolder.isEmpty() || dataFolder.isEmpty()) {
        // When both folders fail, the store folder is the one named; the data folder is named only
        // if the store was prepared.
        messages.show("Kestrin",
                      "Cannot create the folder " +
                          QDir(storeFolder.isEmpty() ? parser.value(store) : parser.value(dataDir))
                              .absolutePath()
                              .toStdString() +
                          ". Check its path and permissions, or name another with --store or --data-dir.",
                      UserMessages::Icon::Critical);
        return FolderUnusable;
    }

    // The lock lies in the store folder, so two instances can run side by side with different
    // --store folders. It is held until main returns, which covers the save at the stop.
    QLockFile instance(QDir(storeFolder).filePath(QStringLiteral("Kestrin.lock")));
    instance.setStaleLockTime(0); // only a lock whose process is gone is stale
    // Zero means no waiting: a lock held elsewhere is reported at once. LockFailedError means
    // another process holds it; the other errors mean the lock file could not be made, which is a
    // fault of the folder.
    if (!instance.tryLock(0)) {
        if (instance.error() == QLockFile::LockFailedError) {
            messages.show("Ferrow Error",
                          "You are already running Kestrin please switch to the currently running version.",
                          UserMessages::Icon::Exclamation);
            return AlreadyRunning;
        }
        messages.show("Kestrin",
                      "Cannot create the lock file in " + storeFolder.toStdString() +
                          ". Check that this user can write to the folder.",
                      UserMessages::Icon::Critical);
        return FolderUnusable;
    }

    // The station keeps references to the context, the store and the messages, so these are
    // declared before it and destroyed after it.
    SystemClock clock;
    Context ctx(clock, dataFolder);
    SettingsStore settingsStore(storeFolder);
    HeadlessView view(std::cout);
    StationOptions timing;
    timing.reconnect = true;
    Station station(ctx, settingsStore, view, messages, timing);

    // Must come before the callsign check, which reads the settings that this fills in.
    station.load();
    if (ctx.settings.Callsign == "NOCALL") {
        messages.show("Kestrin",
                      "The callsign is still NOCALL. Set it in " + settingsStore.fileOf("Kestrin").toStdString() +
                          ": in section [Digi], the line Callsign=YOURCALL. "
                          "Then start Kestrin again.",
                      UserMessages::Icon::Exclamation);
        // Leaves before the station is started and before Unload is connected, so no connection is
        // attempted under the placeholder call.
        return CallsignNotSet;
    }

    // A reader of the output that goes away must not end the station before it saves.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit reached by a log is a failed write to report, not the end of the station.
    std::signal(SIGXFSZ, SIG_IGN);
    // Declared after the station, so it is destroyed first and cannot deliver a signal to a
    // station that is gone.
    TerminationSignals termination;
    // Unload takes no argument, so Qt drops the signal number: all three signals stop the station
    // alike.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &station, &Station::Unload);
    // A quit from elsewhere must save too. After a signal, Unload is asked for a second time here,
    // which is harmless because it runs once.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &station, &Station::Unload);
    // The exit status is chosen only when the stop has finished. A failed save outranks unsent
    // bytes: saved with 12 bytes unsent gives 5, not saved gives 3 whatever was left.
    QObject::connect(&station, &Station::unloaded, &app, [&station](bool saved) {
        QCoreApplication::exit(!saved ? SettingsNotSaved : station.unsentAtStop() > 0 ? NotAllSent : Stopped);
    });

    // Started after the connections above are made, so no outcome of the stop can be missed; the
    // timers then need the event loop below to fire.
    station.start();
    return app.exec();
}
