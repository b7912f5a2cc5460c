// The built program, run as a user or a script runs it.

#include "FakeEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <signal.h>

using namespace kestrin::test;

namespace {

class KestrinProgram : public ::testing::Test {
protected:
    void writeStore(const std::string& text)
    {
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void writeStationStore()
    {
        writeStore("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-1\nIPAddress=127.0.0.1\nIPPort=" +
                   std::to_string(engine.port()) + "\n");
    }

    QString storeFile() const { return QDir(store.path()).filePath(QStringLiteral("Kestrin.ini")); }

    std::string storedText() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    struct Run {
        QProcess process;
        std::string out, err;
        void take()
        {
            out += process.readAllStandardOutput().toStdString();
            err += process.readAllStandardError().toStdString();
        }
    };

    void start(Run& run, QStringList options)
    {
        options << QStringLiteral("--store") << store.path() << QStringLiteral("--data-dir") << data.path();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // for the windows
        run.process.setProcessEnvironment(environment);
        run.process.start(QStringLiteral(KESTRIN_BINARY), options);
        ASSERT_TRUE(run.process.waitForStarted());
    }

    // Runs the event loop, so the fake engine answers, until the run shows text on standard output.
    bool waitForOutput(Run& run, const std::string& text)
    {
        return pumpUntil([&] {
            run.take();
            return run.out.find(text) != std::string::npos || run.process.state() == QProcess::NotRunning;
        }) && run.out.find(text) != std::string::npos;
    }

    bool waitForEnd(Run& run)
    {
        const bool ended = pumpUntil([&] { return run.process.state() == QProcess::NotRunning; });
        run.take();
        return ended && run.process.exitStatus() == QProcess::NormalExit;
    }

    FakeEngine engine;
    QTemporaryDir store;
    QTemporaryDir data;
};

struct Stop {
    int signalNumber;
    bool headless;
};

class StopSignal : public KestrinProgram, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopSignal, UnregistersClosesAndSavesThenEndsWithStatusZero)
{
    writeStationStore();
    Run run;
    start(run, GetParam().headless ? QStringList{QStringLiteral("--headless")} : QStringList{});
    if (GetParam().headless) {
        ASSERT_TRUE(waitForOutput(run, "[status] AGW Version 2005.127")) << run.out << run.err;
    }
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GRXk"; })) << engine.kinds(1) << run.err;

    ASSERT_EQ(::kill(static_cast<pid_t>(run.process.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(waitForEnd(run)) << run.err;
    EXPECT_EQ(run.process.exitCode(), 0) << run.err;
    ASSERT_TRUE(pumpUntil([&] { return !engine.clientOpen(); }));
    EXPECT_EQ(engine.kinds(1), "GRXkx");
    EXPECT_EQ(engine.frames.back().callFrom, "QQ1AB");

    const std::string stored = storedText();
    EXPECT_NE(stored.find("Callsign=QQ1AB"), std::string::npos);
    EXPECT_NE(stored.find("Rule 0=+*"), std::string::npos); // the default made at start, saved at the end
    if (GetParam().headless) {
        EXPECT_NE(run.out.find("[status] Connected to 127.0.0.1 On port " + std::to_string(engine.port())),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(KestrinProgram, StopSignal,
                         ::testing::Values(Stop{SIGTERM, true}, Stop{SIGINT, true}, Stop{SIGTERM, false}),
                         [](const auto& info) {
                             return std::string(info.param.signalNumber == SIGTERM ? "SIGTERM" : "SIGINT") +
                                    (info.param.headless ? "Headless" : "Windows");
                         });

TEST_F(KestrinProgram, SettingsThatCannotBeSavedAreReportedWithStatusThree)
{
    writeStationStore();
    const std::string before = storedText();
    Run run;
    // A full disk for the program only: writes past 4096 bytes fail, so the store cannot be rewritten.
    run.process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(run, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForOutput(run, "[status] AGW Version")) << run.err;

    run.process.terminate();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.process.exitCode(), 3);
    EXPECT_NE(run.err.find("Kestrin: The settings could not be saved to " + storeFile().toStdString()),
              std::string::npos)
        << run.err;
    EXPECT_EQ(storedText(), before);
}

TEST_F(KestrinProgram, SecondStartOnTheSameStoreIsRefusedWithStatusOne)
{
    writeStationStore();
    Run first;
    start(first, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForOutput(first, "[status] AGW Version")) << first.out << first.err;

    Run second;
    start(second, {QStringLiteral("--headless")});
    ASSERT_TRUE(waitForEnd(second));
    EXPECT_EQ(second.process.exitCode(), 1);
    EXPECT_EQ(second.err,
              "Ferrow Error: You are already running Kestrin please switch to the currently running version.\n");
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(engine.connections, 1);

    first.process.terminate();
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_EQ(first.process.exitCode(), 0);
}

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
