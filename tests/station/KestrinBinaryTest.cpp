// SPDX-License-Identifier: GPL-3.0-or-later
// The built program, run as a user or a script runs it.

#include "support/FakeEngine.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

using namespace kestrin::test;

namespace {

// Each test has its own fake engine, store folder and data folder, so runs share no lock, settings
// or logs. The engine lives in the test's event loop: a wait that does not pump that loop leaves
// the program without answers.
class KestrinProgram : public ::testing::Test {
protected:
    // The file is closed, and so written out, when this returns; the program can be started right
    // after. A failed ASSERT here leaves only this helper, not the test.
    void writeStore(const std::string& text)
    {
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Enabled and PortEnabled are left out, which headless runs warn of but accept. The extra text
    // follows the [Digi] keys, so it may add keys there or open a section of its own.
    void writeStationStore(const std::string& more = {})
    {
        writeStore("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-1\nIPAddress=127.0.0.1\nIPPort=" +
                   std::to_string(engine.port()) + "\n" + more);
    }

    QString storeFile() const { return QDir(store.path()).filePath(QStringLiteral("Kestrin.ini")); }

    // A store that cannot be opened reads as empty text.
    std::string storedText() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Reading a QProcess empties its buffer, so the output is gathered here. Destroying the
    // QProcess kills a program still running, so a test that fails early leaves none behind.
    struct Run {
        QProcess process;
        std::string out, err;
        // The two strings hold only what had come by the last call; both wait helpers below call
        // it.
        void take()
        {
            out += process.readAllStandardOutput().toStdString();
            err += process.readAllStandardError().toStdString();
        }
    };

    // The two folders are added after the test's own options. Tests of the folder options or of
    // bad usage start the process themselves, as these additions would change what they check.
    void start(Run& run, QStringList options, const QString& program = QStringLiteral(KESTRIN_BINARY))
    {
        options << QStringLiteral("--store") << store.path() << QStringLiteral("--data-dir") << data.path();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // for the windows
        run.process.setProcessEnvironment(environment);
        run.process.start(program, options);
        ASSERT_TRUE(run.process.waitForStarted());
    }

    // Runs the event loop, so the fake engine answers, until the run shows text on standard output.
    bool waitForOutput(Run& run, const std::string& text)
    {
        // A program that ends also stops the wait, so a failed start need not run into the time
        // limit. The text is looked for again because the wait can succeed for either reason.
        return pumpUntil([&] {
            run.take();
            return run.out.find(text) != std::string::npos || run.process.state() == QProcess::NotRunning;
        }) && run.out.find(text) != std::string::npos;
    }

    // True only for a normal exit within the time limit. A program killed by a signal gives false,
    // and its exit code says nothing, so tests check this first. The last take() collects what was
    // written just before the end.
    bool waitForEnd(Run& run)
    {
        const bool ended = pumpUntil([&] { return run.process.state() == QProcess::NotRunning; });
        run.take();
        return ended && run.process.exitStatus() == QProcess::NormalExit;
    }

    void writeWindowsStore() // nothing to warn of: a warning at start waits in a message box
    {
        writeStore("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB\nEnabled=True\nPortEnabled 0=True\n"
                   "IPAddress=127.0.0.1\nIPPort=" +
                   std::to_string(engine.port()) + "\n");
    }

    FakeEngine engine;
    QTemporaryDir store;
    QTemporaryDir data;
};

// The desktop's libraries, which only the windows' module maps.
const QRegularExpression DesktopLibrary(QStringLiteral(R"(/libQt6(Widgets|Gui|Charts|OpenGL\w*|DBus)\.so)"));

// Gives the short names: "/libQt6Gui.so.6" yields "Gui". A library is mapped in several pieces,
// one line each, so repeats are removed. The pattern needs the slash before the name.
QStringList desktopLibrariesIn(const QString& text)
{
    QStringList found;
    for (auto match = DesktopLibrary.globalMatch(text); match.hasNext();)
        found << match.next().captured(1);
    found.removeDuplicates();
    return found;
}

struct Stop {
    int signalNumber;
    bool headless;
};

class StopSignal : public KestrinProgram, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopSignal, UnregistersClosesAndSavesThenEndsWithStatusZero)
{
    if (GetParam().headless)
        writeStationStore();
    else
        writeWindowsStore();
    Run run;
    start(run, GetParam().headless ? QStringList{QStringLiteral("--headless")} : QStringList{});
    // Only the headless run is checked for status lines on standard output; with windows, the
    // frames the engine receives show how far the start has come.
    if (GetParam().headless) {
        ASSERT_TRUE(waitForOutput(run, "[status] AGW Version 2005.127")) << run.out << run.err;
    }
    // The signal must find the station fully registered; sent earlier, it would leave a shorter
    // sequence than the one checked below.
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GRXk"; })) << engine.kinds(1) << run.err;

    ASSERT_EQ(::kill(static_cast<pid_t>(run.process.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(waitForEnd(run)) << run.err;
    EXPECT_EQ(run.process.exitCode(), 0) << run.err;
    // The engine notices the closed connection only when this event loop runs, so its last frames
    // are read after this wait.
    ASSERT_TRUE(pumpUntil([&] { return !engine.clientOpen(); }));
    EXPECT_EQ(engine.kinds(1), "GRXkx");
    // The final frame, x, must carry the Callsign. In the headless store that differs from the
    // SubAlias, QQ1AB-1.
    EXPECT_EQ(engine.frames.back().callFrom, "QQ1AB");

    const std::string stored = storedText();
    EXPECT_NE(stored.find("Callsign=QQ1AB"), std::string::npos);
    EXPECT_NE(stored.find("Rule 0=+*"), std::string::npos); // the default made at start, saved at the end
    if (GetParam().headless) {
        EXPECT_NE(run.out.find("[status] Connected to 127.0.0.1 On port " + std::to_string(engine.port())),
                  std::string::npos);
        EXPECT_NE(run.err.find("\nConnecting to 127.0.0.1:" + std::to_string(engine.port()) + "\n"),
                  std::string::npos)
            << run.err;
        // Must be the last line, so nothing may be reported after the settings are saved.
        EXPECT_TRUE(run.err.ends_with("\nStopped; settings saved to " + storeFile().toStdString() + "\n")) << run.err;
    }
    // A lock left behind could get in the way of the next start on this store.
    EXPECT_FALSE(QFile::exists(QDir(store.path()).filePath("Kestrin.lock")));
}

// The names come from the signal and the mode, such as TERMHeadless and TERMWindows. They must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(KestrinProgram, StopSignal,
                         ::testing::Values(Stop{SIGTERM, true}, Stop{SIGINT, true}, Stop{SIGHUP, true},
                                           Stop{SIGTERM, false}),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(info.param.signalNumber)) +
                                    (info.param.headless ? "Headless" : "Windows");
                         });

class MappedLibraries : public KestrinProgram, public ::testing::WithParamInterface<bool> {};

// Read while the station runs, connected: the windows' libraries come only with the windows.
TEST_P(MappedLibraries, DesktopLibrariesOnlyUnderTheWindows)
{
    const bool headless = GetParam();
    if (headless)
        writeStationStore();
    else
        writeWindowsStore();
    Run run;
    start(run, headless ? QStringList{QStringLiteral("--headless")} : QStringList{});
    // By this point the start is complete, so libraries loaded along the way are already in the
    // map.
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GRXk"; })) << engine.kinds(1) << run.err;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QStringList desktop = desktopLibrariesIn(QString::fromLocal8Bit(maps.readAll()));
    if (headless)
        EXPECT_EQ(desktop.join(' ').toStdString(), "");
    else
        EXPECT_TRUE(desktop.contains(QStringLiteral("Widgets"))) << desktop.join(' ').toStdString();
    // On Unix this sends SIGTERM, so the program takes its orderly way out.
    run.process.terminate();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err;
}

// The parameter is true for headless; Bool() runs both values.
INSTANTIATE_TEST_SUITE_P(KestrinProgram, MappedLibraries, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Headless" : "Windows"); });

// The folders are made anew for each test, so the arguments hold marks that the test replaces with
// real paths.
struct OneShot {
    const char* name;
    QStringList arguments; // "%F" a file of one frame, "%D" the data folder
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes. It
// must stay in the namespace of the type.
void PrintTo(const OneShot& c, std::ostream* os)
{
    *os << c.name;
}

class OneShotLibraries : public KestrinProgram, public ::testing::WithParamInterface<OneShot> {};

// Over before a look at its maps could be taken: the dynamic loader lists what it loads, dlopen too.
TEST_P(OneShotLibraries, LoadNoDesktopLibrary)
{
    // Written for all cases, though only the one with %F reads it.
    const QString frames = QDir(data.path()).filePath(QStringLiteral("frames.txt"));
    QFile file(frames);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QQ1SRC>APRS,WIDE1-1:>hello\n");
    file.close();
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("%F"), frames).replaceInStrings(QStringLiteral("%D"), data.path());
    // Started without start(), so the program gets exactly the listed arguments and none of the
    // added folders.
    Run run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The glibc loader then writes each file it handles to standard error, mixed with the
    // program's own messages.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    run.process.setProcessEnvironment(environment);
    run.process.start(QStringLiteral(KESTRIN_BINARY), arguments);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err;
    // Without this check, a loader that printed nothing would give an empty list and the test
    // would pass for no reason.
    ASSERT_NE(run.err.find("file=libQt6Core.so"), std::string::npos) << "the loader told nothing: " << run.err;
    // The trace may name a library without a folder: "file=libQt6Gui.so.6" becomes
    // "/libQt6Gui.so.6", which the pattern can match.
    EXPECT_EQ(desktopLibrariesIn(QString::fromStdString(run.err).replace(QStringLiteral("file="), QStringLiteral("/")))
                  .join(' ')
                  .toStdString(),
              "");
}

INSTANTIATE_TEST_SUITE_P(KestrinProgram, OneShotLibraries,
                         ::testing::Values(OneShot{"Version", {"--version"}},
                                           OneShot{"Stats", {"--stats", "--data-dir", "%D"}},
                                           OneShot{"Explain", {"--explain", "%F"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnusableModule {
    const char* name;
    const char* beside; // what lies beside the program as the module: "" nothing, "text", or a library's file name
    const char* reason; // a piece of the message's reason; "%M" the module's path, "%P" the program's folder
};

void PrintTo(const UnusableModule& c, std::ostream* os)
{
    *os << c.name;
}

class WindowsModuleUnusable : public KestrinProgram, public ::testing::WithParamInterface<UnusableModule> {};

TEST_P(WindowsModuleUnusable, EndsWithStatus69SayingWhatToDo)
{
    const UnusableModule& c = GetParam();
    // The module is looked for in the program's own folder. A copy of the program in an empty
    // folder lets each case decide what lies there, without touching the build.
    QTemporaryDir folder;
    const QString program = QDir(folder.path()).filePath(QStringLiteral("kestrin"));
    const QString module = QDir(folder.path()).filePath(QStringLiteral("kestrin-windows.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRIN_BINARY), program));
    if (std::string(c.beside) == "text") {
        QFile text(module);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    } else if (*c.beside) {
        // The name is taken from the folder of the built program, so that library must have been
        // built there.
        ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(KESTRIN_BINARY)).dir().filePath(c.beside), module));
    }
    // This store is complete, so the module is the only thing that can stop the start.
    writeWindowsStore();
    Run run;
    start(run, {}, program);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 69) << run.err;
    // Nothing may come before this message, not even a warning from the library loader.
    EXPECT_TRUE(run.err.starts_with("Kestrin: The windows cannot open: ")) << run.err;
    EXPECT_NE(run.err.find(QString::fromLatin1(c.reason)
                               .replace(QStringLiteral("%M"), module)
                               .replace(QStringLiteral("%P"), folder.path())
                               .toStdString()),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with(". Install Kestrin again to have them, or run kestrin --headless.\n")) << run.err;
    // The module is checked before the station connects, so the engine sees no one.
    EXPECT_EQ(engine.connections, 0);
}

// The cases fail at different steps: no file to load, a file the loader rejects, and a real
// library that loads but lacks the kestrinWindows function.
INSTANTIATE_TEST_SUITE_P(
    KestrinProgram, WindowsModuleUnusable,
    ::testing::Values(UnusableModule{"Missing", "", "no kestrin-windows.so in %P;"},
                      UnusableModule{"NotALibrary", "text", "%M"},
                      UnusableModule{"WithoutTheEntry", "varnock.so", "kestrinWindows"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KestrinProgram, AStopAskedWhileTheLogsAreReadEndsInOrder)
{
    writeStationStore();
    // Daily logs that are pipes hold the start inside its reading of them until the test opens their other end.
    std::vector<QByteArray> logs;
    for (const QDate& day : {QDate::currentDate().addDays(-1), QDate::currentDate()}) {
        // The names must match those the program gives its daily logs, or it would never open the
        // pipes.
        logs.push_back(QFile::encodeName(QDir(data.path()).filePath(day.toString(QStringLiteral("ddMMyyyy")) + ".txt")));
        ASSERT_EQ(::mkfifo(logs.back().constData(), 0600), 0);
    }
    Run run;
    start(run, {QStringLiteral("--headless")});
    bool signalled = false;
    // A writer's end opens only while the program reads: the stop is asked in the middle of the load.
    ASSERT_TRUE(pumpUntil([&] {
        for (const QByteArray& log : logs) {
            // Without a reader, a non-blocking open for writing fails at once, so the test tries
            // again on the next round. When it succeeds, the program is reading this log.
            const int writer = ::open(log.constData(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                continue;
            // Sent once, before the writer is closed, while the program still waits for data. The
            // loop goes on afterwards because the other pipe may still hold the program; closing a
            // writer gives its reader an end of file.
            if (!signalled)
                signalled = ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM) == 0;
            ::close(writer);
        }
        return run.process.state() == QProcess::NotRunning;
    })) << run.err;
    // Fails if the program ended without opening either pipe, since then no stop was tested.
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(waitForEnd(run)) << "ended by the signal's default action: " << run.err;
    EXPECT_EQ(run.process.exitCode(), 0) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nStopped; settings saved to " + storeFile().toStdString() + "\n")) << run.err;
    EXPECT_FALSE(QFile::exists(QDir(store.path()).filePath("Kestrin.lock")));
}

TEST_F(KestrinProgram, SettingsThatCannotBeSavedAreReportedWithStatusThree)
{
    std::string rules = "[Rules]\n";
    // Makes the store larger than the limit set below: 10 lines of 109 bytes and 30 of 110 give
    // 4390 bytes, more than 4096 even before the section headings.
    for (int n = 0; n < 40; ++n)
        rules += "Rule " + std::to_string(n) + "=+" + std::string(100, 'Q') + "\n";
    writeStationStore(rules);
    const std::string before = storedText();
    Run run;
    // A full disk for the program only: writes past 4096 bytes fail, so the store cannot be rewritten.
    run.process.setChildProcessModifier([] {
        // By default SIGXFSZ would end the program at the first write past the limit. Ignored, it
        // lets the write fail with an error the program can report. Both this and the limit carry
        // over into the started program.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(run, {QStringLiteral("--headless")});
    // The start itself must succeed under the limit; only the save at the end is meant to fail.
    ASSERT_TRUE(waitForOutput(run, "[status] AGW Version")) << run.err;

    run.process.terminate();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 3);
    EXPECT_NE(run.err.find("Kestrin: The settings could not be saved to " + storeFile().toStdString()),
              std::string::npos)
        << run.err;
    // A failed save must leave the old settings whole, not cut off at 4096 bytes.
    EXPECT_EQ(storedText(), before);
}

TEST_F(KestrinProgram, SecondStartOnTheSameStoreIsRefusedWithStatusOne)
{
    writeStationStore();
    Run first;
    start(first, {QStringLiteral("--headless")});
    // The first program is up and holds the store before the second starts, so it is clear which
    // one is refused.
    ASSERT_TRUE(waitForOutput(first, "[status] AGW Version")) << first.out << first.err;

    Run second;
    start(second, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForEnd(second));
    EXPECT_EQ(second.process.exitCode(), 1);
    // Compared as a whole: the refused start may write nothing else, such as warnings about the
    // settings.
    EXPECT_EQ(second.err,
              "Ferrow Error: You are already running Kestrin please switch to the currently running version.\n");
    EXPECT_EQ(second.out, "");
    // Only the first program reached the engine; the second gave up before connecting.
    EXPECT_EQ(engine.connections, 1);

    first.process.terminate();
    // The refused start must not disturb the first, which still ends normally.
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_EQ(first.process.exitCode(), 0);
}

TEST_F(KestrinProgram, StartMessagesAreOneLineEachOnStandardError)
{
    writeStationStore(); // digipeating off, no port enabled
    Run run;
    start(run, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForOutput(run, "[status] AGW Version")) << run.err;
    run.process.terminate();
    ASSERT_TRUE(waitForEnd(run));

    const std::string file = storeFile().toStdString();
    // A backward search from position 0 can match only at the start, so this checks a prefix. The
    // end of the second message is left open.
    EXPECT_EQ(run.err.rfind("Kestrin: Digipeating is off (Enabled=False in [Digi] of " + file +
                                "), so nothing heard is repeated. Set Enabled=True to digipeat.\n"
                                "Kestrin: No port is enabled (no PortEnabled N=True in [Digi] of " + file + "), ",
                            0),
              0u)
        << run.err;
    QFile log(QDir(data.path()).filePath(QStringLiteral("LogError.Log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The same message also goes to the error log in the data folder, where other text stands
    // before it on the line.
    EXPECT_NE(log.readAll().toStdString().find(" Kestrin: Digipeating is off (Enabled=False"), std::string::npos);
}

TEST_F(KestrinProgram, PlaceholderCallsignEndsWithStatusTwo)
{
    // The placeholder is recognised in lower case too, and the message repeats it as written.
    // Digipeating and a port are on, so neither is the cause of the refusal.
    writeStore("[Digi]\nCallsign=n0call\nSubAlias=N0CALL-10\nEnabled=True\nPortEnabled 0=True\n");
    Run run;
    start(run, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 2);
    EXPECT_EQ(run.err, "Kestrin: The callsign is still n0call. Set it in " + storeFile().toStdString() +
                           ": in section [Digi], the line Callsign=YOURCALL. Then start Kestrin again.\n");
    EXPECT_EQ(engine.connections, 0);
}

struct RefusedFolder {
    const char* name;
    QStringList options; // "%S" the store folder, "%D" the data folder, "%F" a plain file
    // A text starting with "/" is not written; the test makes a folder named Kestrin.ini instead.
    const char* storeText;
    std::string err; // the message after "Kestrin: "; the same marks
};

void PrintTo(const RefusedFolder& c, std::ostream* os)
{
    *os << c.name;
}

class FolderRefused : public KestrinProgram, public ::testing::WithParamInterface<RefusedFolder> {};

TEST_P(FolderRefused, EndsWithStatusFourSayingWhy)
{
    const RefusedFolder& c = GetParam();
    const QString plainFile = QDir(data.path()).filePath(QStringLiteral("plain"));
    // Opening the temporary QFile for writing creates an empty file, which is closed at the end of
    // the statement.
    QFile(plainFile).open(QIODevice::WriteOnly);
    if (*c.storeText == '/')
        ASSERT_TRUE(QDir(store.path()).mkdir(QStringLiteral("Kestrin.ini")));
    else
        writeStore(c.storeText);
    // Used for the options and for the expected message, so both name the same paths.
    auto marked = [&](QString text) {
        return text.replace("%S", store.path()).replace("%D", data.path()).replace("%F", plainFile);
    };
    QStringList options{QStringLiteral("--headless")};
    for (const QString& option : c.options)
        options << marked(option);
    Run run;
    run.process.start(QStringLiteral(KESTRIN_BINARY), options);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 4) << run.err;
    // The whole of standard error must be this one line, which keeps warnings and a second message
    // out.
    EXPECT_EQ(run.err, "Kestrin: " + marked(QString::fromStdString(c.err)).toStdString() + "\n");
    EXPECT_EQ(engine.connections, 0);
}

// Log=True is what makes the program need a data folder it can write to.
const char* const LoggingStation = "[Digi]\nCallsign=QQ1AB\nLog=True\n";

// Creating a file in /proc fails with "No such file or directory" rather than a permission error,
// hence that wording in the last case.
INSTANTIATE_TEST_SUITE_P(
    KestrinProgram, FolderRefused,
    ::testing::Values(
        RefusedFolder{"StoreIsAFile", {"--store", "%F", "--data-dir", "%D"}, "", "%F is a file, not a folder. Name a folder with --store."},
        RefusedFolder{"DataIsAFile", {"--store", "%S", "--data-dir", "%F"}, "",
                      "%F is a file, not a folder. Name a folder with --data-dir."},
        RefusedFolder{"KestrinIniIsAFolder", {"--store", "%S", "--data-dir", "%D"}, "/",
                      "%S/Kestrin.ini is a folder, not a file. Remove or rename it; Kestrin keeps its settings in a "
                      "file of that name."},
        // Refused even to root, who may write wherever the permission bits forbid.
        RefusedFolder{"DataNotWritableWithLog", {"--store", "%S", "--data-dir", "/proc"}, LoggingStation,
                      "Cannot write to the folder /proc: No such file or directory. Check that this user can write "
                      "to it, or name another with --data-dir. (With Log=True the daily frame logs go there.)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    QStringList arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsageError : public KestrinProgram, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageError, EndsWithStatus64AndPointsToHelp)
{
    // An option misread as a folder name would create that folder in the working directory, so the
    // program runs in an empty one that can be inspected.
    QTemporaryDir cwd;
    Run run;
    run.process.setWorkingDirectory(cwd.path());
    run.process.start(QStringLiteral(KESTRIN_BINARY), GetParam().arguments);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 64);
    EXPECT_TRUE(run.err.ends_with("\nTry 'kestrin --help' for more information.\n")) << run.err;
    EXPECT_EQ(run.out, "");
    // Hidden entries are listed as well, so even a folder with a leading dot would be noticed.
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "no folder made from an option's name";
}

// The cases are a misspelt option, an empty value, an option where a folder name belongs, and an
// extra argument.
INSTANTIATE_TEST_SUITE_P(KestrinProgram, UsageError,
                         ::testing::Values(UsageCase{"Unknown", {"--headles"}},
                                           UsageCase{"EmptyStore", {"--headless", "--store="}},
                                           UsageCase{"StoreTakesTheNextOption", {"--store", "--store", "X"}},
                                           UsageCase{"Extra", {"--headless", "extra"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// No store is written, so the program runs on its default callsign, which counts as not set. Only
// the parts the user needs to find the setting are checked, not the whole message.
TEST_F(KestrinProgram, CallsignStillNocallEndsWithStatusTwoNamingTheFileAndTheKey)
{
    Run run;
    start(run, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 2);
    EXPECT_NE(run.err.find(storeFile().toStdString()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[Digi]"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Callsign="), std::string::npos) << run.err;
    EXPECT_EQ(engine.connections, 0);
}

// The expected numbers come from the build's own macros, so a new version needs no change here.
// The output is compared whole, so nothing else may be printed.
TEST_F(KestrinProgram, VersionIsMajorMinorRevision)
{
    Run run;
    start(run, {QStringLiteral("--version")});
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_EQ(run.out, "Kestrin " + std::to_string(KESTRIN_VERSION_MAJOR) + "." +
                           std::to_string(KESTRIN_VERSION_MINOR) + "." + std::to_string(KESTRIN_VERSION_PATCH) +
                           "\n");
}

} // namespace
