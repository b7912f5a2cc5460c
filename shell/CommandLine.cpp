// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/CommandLine.h"

#include <QCommandLineParser>

namespace kestrin {

namespace {

// Turns the argument list into one CommandLine value and leaves all acting on it to the caller:
// nothing is printed here and no folder is touched. Each wrong use goes through usageError, so the
// caller gets a ready text along with the action. The checks run in a fixed order, syntax first,
// then help and version, then the option values, so a request for help is answered before a folder
// name is judged. The statuses below are written out by hand beside the ExitStatus enum, so a
// change to one needs the other.
const char* const ExitStatuses = "\nExit status:\n"
                                 "  0   stopped in order (SIGINT, SIGTERM, SIGHUP or a remote shutdown), settings saved\n"
                                 "  1   another Kestrin already runs on the same store folder\n"
                                 "  2   the callsign is not set (still NOCALL or N0CALL), a call does not fit an AX.25\n"
                                 "      address, the remote command key is not printable ASCII, or the status\n"
                                 "      page's HttpAddress is not loopback and HttpPassword is not set\n"
                                 "  3   the settings could not be saved at the stop\n"
                                 "  4   the store or data folder, or Kestrin.ini, cannot be used\n"
                                 "  5   settings saved, but the stop ended with bytes still unsent to the engine\n"
                                 "  64  a usage error on the command line\n"
                                 "  66  --explain: the file cannot be read (64: a line that is not a frame)\n"
                                 "  69  the windows cannot open: their module is missing or cannot be loaded\n";

// The store and data folders stay empty in this result, so a caller must look at the action before
// it uses them.
CommandLine usageError(const QString& what)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.text = "kestrin: " + what.toStdString() + "\nTry 'kestrin --help' for more information.\n";
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultStore, const QString& defaultData)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An APRS digipeater over an AGW-protocol packet engine "
                                                    "(AGWPE, Dire Wolf)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without windows: status lines on standard output, "
                                                     "messages on standard error."));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Settings store folder, holding Kestrin.ini."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of the daily frame logs (Log=True) and LogError.Log."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption explain(QStringLiteral("explain"),
                                     QStringLiteral("Dry run: show what the station would do with each frame of "
                                                    "FILE, and why; connects to nothing."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("Print the last 24 hours' channel counters from the daily logs "
                                                  "as a table, and exit."));
    parser.addOptions({headless, store, dataDir, explain, stats});

    // parse() only reports a failure, where process() would print and end the program itself. An
    // unknown option ends here, and so does a closing "--store" with no value after it.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Nothing is taken by position: "kestrin frames.txt" is refused with that name in the text, as
    // a file of frames comes only through --explain.
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    CommandLine line;
    // addHelpOption also registers --help-all as an option of its own, which the returned help
    // option does not answer for.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = CommandLine::Action::ShowHelp;
        // The paths are listed apart: the option table would wrap them.
        // Parsed before the application exists, Qt knows no program name yet.
        line.text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("kestrin")).toStdString() +
                    "\nDefault folders:\n  --store     " +
                    defaultStore.toStdString() + "\n  --data-dir  " + defaultData.toStdString() + "\n" +
                    ExitStatuses;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    // values() gives every occurrence, so a bad name is caught even where a later one would win;
    // value() below takes the last.
    for (const QCommandLineOption* named : {&store, &dataDir, &explain}) {
        // "--store --headless" would take the next option for the folder's name.
        for (const QString& value : parser.values(*named)) {
            // A folder whose name does begin with a dash can still be given as "./-name".
            if (value.isEmpty() || value.startsWith(u'-'))
                return usageError(QStringLiteral("The option '--%1' needs a %2 name.")
                                      .arg(named->names().first(),
                                           named == &explain ? QStringLiteral("file") : QStringLiteral("folder")));
        }
    }
    // Both set the one action field, so without this check --stats would silently win over
    // --explain.
    if (parser.isSet(explain) && parser.isSet(stats))
        return usageError(QStringLiteral("--explain and --stats cannot be given together."));
    if (parser.isSet(explain)) {
        line.action = CommandLine::Action::Explain;
        line.explain = parser.value(explain);
    }
    if (parser.isSet(stats))
        line.action = CommandLine::Action::Stats;
    line.headless = parser.isSet(headless);
    // An empty name was refused above, so the default is used only where the option was not given
    // at all.
    line.store = parser.isSet(store) ? parser.value(store) : defaultStore;
    line.dataDir = parser.isSet(dataDir) ? parser.value(dataDir) : defaultData;
    return line;
}

} // namespace kestrin
