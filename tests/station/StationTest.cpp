// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/StationProbe.h"
#include "support/AgwProbe.h"
#include "support/FakeEngine.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"
#include "support/FrameHandlerProbe.h"

#include "ax25/Ax25.h"
#include "config/SettingsStore.h"
#include "config/SetupChecks.h"
#include "shell/Station.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#ifdef __linux__
#include <sys/prctl.h>
#endif


using namespace kestrin;
using namespace kestrin::test;

namespace {

// In milliseconds, ten minutes. A test that sets a wait to this value proves that nothing in it
// depends on that wait ending.
constexpr int Unreached = 600000; // a wait that never runs out during a test

// Compared with EXPECT_EQ, so every character counts, the leading full stop included: the socket's
// own error string is put directly before it.
const std::string ErrorAdvice = ". Please ensure that AGW is running an that the IP and Port are set correctly. "
                                "To connect to AGW select the Connect option from the file menu";
const std::string TimeoutText = "Unable to Connect to AGW. Please ensure that AGW is running and accesible";

// For tests with an engine that answers: neither the connect timeout nor the wait for an answer
// can end the set-up early on a slow machine. The set-up then moves on only when an answer has
// really arrived. The other options, the reconnect delay among them, keep their defaults.
StationOptions answeredTiming()
{
    StationOptions timing;
    timing.connectTimeoutMs = Unreached;
    timing.answerWaitMs = Unreached;
    return timing;
}

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". The log texts searched for here do not overlap themselves. The
// part must not be empty, since an empty string matches at each position and gives size() + 1.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// One connectItemChanged signal as it was received. The fixture keeps them in order, so a test can
// check the whole sequence the menu went through and not only its last state.
struct MenuItem {
    bool enabled;
    std::string caption;
    // Lets EXPECT_EQ compare whole vectors of items, which also fails on a signal too many.
    bool operator==(const MenuItem&) const = default;
};

// Runs a real Station against a FakeEngine on the local machine. Settings live in ctx and the
// store in a temporary folder, and what the station shows or signals is recorded in view,
// messages, items and unloads. A test first adjusts ctx and the files, then calls make(), then
// load() or start() as needed, and waits with pumpUntil(), which lets the event loop run.
class StationTest : public ::testing::Test, public ContextFixture {
protected:
    // Fills ctx directly, so a test can start the station without load(). A test that calls load()
    // must write what it needs into the store file first.
    StationTest()
    {
        DigiSettings& s = ctx.settings;
        s.Callsign = "QQ1AB";
        s.SubAlias = "QQ1AB-1";
        s.Enabled = true;
        s.Dupe = 9;
        s.Buffer = 500;
        s.DigiTxInterval = 10;
        s.DigiTxPath = "WIDE2-2";
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        s.IPAddress = "127.0.0.1";
        // The engine member is constructed before this body runs, so its port is known here. Tests
        // that stop the engine must listen on the same port again, since the station keeps this
        // number.
        s.IPPort = std::to_string(engine.port());
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = true;
        // A marker for entries no port answer has written: a test sees "old" where the station
        // left the table alone.
        ctx.portDescriptions.fill("old");
    }

    // Creates the station and connects the recorders, but neither loads nor starts it, so a test
    // can still connect its own slots before the first signal. On a second call the new station is
    // constructed before the old one is destroyed, and items and unloads keep what the earlier
    // station added.
    Station& make(StationOptions timing = answeredTiming())
    {
        station = std::make_unique<Station>(ctx, store, messages, timing);
        view.listen(station->frames());
        // The station is the context object of these connections as well as their sender, so they
        // end with it and no slot runs for a station that has been replaced.
        QObject::connect(station.get(), &Station::panelChanged, station.get(),
                         [this](int panel, const std::string& text) { view.setPanel(panel, text); });
        QObject::connect(station.get(), &Station::connectItemChanged, station.get(),
                         [this](bool enabled, const QString& caption) {
                             items.push_back({enabled, caption.toStdString()});
                         });
        QObject::connect(station.get(), &Station::unloaded, station.get(),
                         [this](bool saved) { unloads.push_back(saved); });
        return *station;
    }

    // The whole set-up of one connection has reached the engine.
    bool setUpSent(int connection)
    {
        // The 'k' request is the last frame of the set-up "GRKKXk", so once it is there the frames
        // before it can be checked without a further wait. Connections are numbered from 1 and the
        // count goes on when the engine is stopped and listens again: the first reconnect is 2.
        return pumpUntil([&] { return engine.kinds(connection).find('k') != std::string::npos; });
    }

    std::string storedText() const
    {
        // A file that cannot be opened gives an empty string, the same as an empty file; a test
        // that looks for a key fails in both cases.
        QFile file(store.fileOf("Kestrin"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Waits for the engine's side of the close. Only then have the station's last frames, such as
    // the unregister, surely been read and can kinds() be compared.
    bool engineSawClose()
    {
        return pumpUntil([&] { return !engine.clientOpen(); });
    }

    // [Link n], the next number, over AGW to the engine given.
    DigiSettings& addLink(const FakeEngine& to)
    {
        // Adds a further link after link 0, whose settings are those of ctx.settings itself. The
        // tests call this before make(), so that the station is built with the link in its
        // settings.
        DigiSettings& link = ctx.settings.Links.emplace_back();
        link.Interface = "AGW";
        link.IPAddress = "127.0.0.1";
        link.IPPort = std::to_string(to.port());
        return link;
    }

    // The same test as setUpSent(), but for whichever engine is given and without waiting; the
    // caller puts it inside pumpUntil().
    static bool setUp(const FakeEngine& e, int connection)
    {
        return e.kinds(connection).find('k') != std::string::npos;
    }

    // The order of these members matters. They are constructed from top to bottom and destroyed
    // from bottom to top: storeDir must exist before store takes its path, and station comes last
    // so that it is gone before the engine, store, view and messages it works with.
    FakeEngine engine;
    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
    RecordingView view;
    RecordingMessages messages;
    std::vector<MenuItem> items;
    std::vector<bool> unloads;
    std::unique_ptr<Station> station;
};

TEST_F(StationTest, SetUpAsksPortsAndVersionThenBeaconsRegistersAndAsksRawFramesOnce)
{
    make().start();
    ASSERT_TRUE(setUpSent(1));

    // One letter for each frame the engine received: G asks for the ports, R for the version, the
    // two K are beacons sent as raw frames, X registers the callsign and k asks for raw frames.
    // The indexes below follow this string, so frames[2] and frames[3] are the beacons and
    // frames[4] is the registration.
    EXPECT_EQ(engine.kinds(1), "GRKKXk");
    EXPECT_NE(engine.frames[2].data.find("{{P51.30.00N,000.10.00W"), std::string::npos);
    EXPECT_NE(engine.frames[3].data.find("{{CDIGIS,Enabled - "), std::string::npos);
    EXPECT_EQ(engine.frames[4].callFrom, "QQ1AB");

    EXPECT_EQ(ctx.portDescriptions[0], "Port1 first radio");
    EXPECT_EQ(ctx.portDescriptions[1], "Port2 second radio");
    // The engine describes two ports, so the third entry must keep its marker.
    EXPECT_EQ(ctx.portDescriptions[2], "old");
    EXPECT_EQ(view.panels[1], "Connected to 127.0.0.1 On port " + ctx.settings.IPPort);
    EXPECT_EQ(view.panels[3], "AGW Version 2005.127");
    EXPECT_TRUE(station->bConnected());
    // One signal for the whole connection: the item goes to "Disconnect" and no state in between
    // is shown.
    EXPECT_EQ(items, (std::vector<MenuItem>{{true, "Disconnect"}}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StationTest, SilentEngineGetsTheSameSetUpAfterEachWait)
{
    engine.answering = false;
    StationOptions timing = answeredTiming();
    // Short, because here the waits must run out: the engine never answers G or R, and the set-up
    // goes on after each 20 ms.
    timing.answerWaitMs = 20;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));

    EXPECT_EQ(engine.kinds(1), "GRKKXk");
    // With no port answer the old descriptions stay, and the version panel below has its label
    // with nothing after it.
    EXPECT_EQ(ctx.portDescriptions[0], "old");
    EXPECT_EQ(view.panels[3], "AGW Version ");
    EXPECT_EQ(station->connectItemCaption(), "Disconnect");
    EXPECT_TRUE(station->connectItemEnabled());
}

TEST_F(StationTest, FramesArrivingDuringAWaitAreHandledAndTheSetUpGoesOn)
{
    engine.answering = false;
    // The frame is sent as a reaction to G, so it reaches the station while it is waiting for the
    // port answer.
    engine.onFrame = [&](const EngineFrame& frame) {
        if (frame.kind == 'G')
            engine.send(rawUiFrame("QQ2CD", "APRS", "heard while waiting"));
    };
    make().start();
    ASSERT_TRUE(pumpUntil([&] { return view.in.size() >= 2; }));
    // The heard frame has been handled, yet R has not been sent: only the port answer ends this
    // wait, since the time limit is out of reach. The answers are then given by hand, one at a
    // time, to show that each releases the next step.
    EXPECT_EQ(engine.kinds(1), "G");

    engine.send(agwFrame('G', engine.portInfo));
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GR"; }));
    engine.send(agwFrame('R', engine.version));
    ASSERT_TRUE(setUpSent(1));
    EXPECT_EQ(engine.kinds(1), "GRKKXk");
    EXPECT_EQ(view.panels[3], "AGW Version 2005.127");
}

// ---- An engine out of reach: the messages, the retries and the error log ----

struct UnreachableCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    bool headless;
    bool refused; // false: the attempt times out
    std::string title;
    std::string text; // "@" stands for the engine's port
};

class Unreachable : public StationTest, public ::testing::WithParamInterface<UnreachableCase> {};

// At the production timings: the first failed attempt is told once, in the
// windows' own words or, headless, with what was tried and what comes next.
TEST_P(Unreachable, FirstFailedAttemptIsToldOnceAndLogged)
{
    const UnreachableCase& c = GetParam();
    StationOptions timing;
    timing.headless = c.headless;
    // This test does not call load(), so it sets the panel text itself. The check near the end
    // then shows that a failed attempt leaves the panel as it was.
    view.panels[1] = "Not Connected to the AGWPE";
    // With nothing listening on the port, the system refuses the connection. In the timeout cases
    // the engine stays up and the timer's slot is called by hand instead of waiting the full 5 s.
    if (c.refused)
        engine.stop();
    make(timing).start();
    if (!c.refused)
        AgwProbe::tmrAGWConnect_Timer(StationProbe::connection(*station)); // the attempt's time is up before the engine has answered
    ASSERT_TRUE(pumpUntil([&] { return !messages.shown.empty(); }));

    std::string text = c.text;
    // Puts in the port, which is known only at run time. The Windows texts have no "@" and pass
    // through unchanged.
    if (const size_t at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, ctx.settings.IPPort);
    // The first half of this message is the socket's error string, which depends on Qt and the
    // system, so it is read from the same socket and not written in the table.
    if (!c.headless && c.refused)
        text = StationProbe::tcpWinsock(*station).errorString().toStdString() + ErrorAdvice;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, c.title);
    EXPECT_EQ(messages.shown[0].text, text);
    EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Critical);

    EXPECT_EQ(items, (std::vector<MenuItem>{{true, "Disconnect"}})); // the retries can be stopped
    EXPECT_FALSE(station->bConnected());
    // The timer of the failed attempt must have stopped, or it would report a timeout for an
    // attempt that is already over.
    EXPECT_FALSE(AgwProbe::tmrAGWConnect(StationProbe::connection(*station)).isActive());
    EXPECT_EQ(view.panels[1], "Not Connected to the AGWPE");
    EXPECT_EQ(occurrences(errorLogText(), "< Cannot reach the AGW engine at 127.0.0.1 port " + ctx.settings.IPPort + ": "),
              1u)
        << errorLogText();
}

INSTANTIATE_TEST_SUITE_P(
    Station, Unreachable,
    ::testing::Values(
        UnreachableCase{"WindowsRefused", false, true, "AGW Error", ""},
        UnreachableCase{"WindowsTimeout", false, false, "Kestrin", TimeoutText},
        UnreachableCase{"HeadlessRefused", true, true, "Kestrin",
                        "Cannot reach the packet engine at 127.0.0.1:@: connection refused. Retrying every 10 s."},
        UnreachableCase{"HeadlessTimeout", true, false, "Kestrin",
                        "No answer from the packet engine at 127.0.0.1:@ within 5 s. Trying again in 10 s."}),
    [](const auto& info) { return std::string(info.param.name); });

// For outages: attempts follow each other after 10 ms, so several fit into a short test. Messages
// give the delay in whole seconds, so the expected texts say "in 0 s". The answer wait stays out
// of reach, so a set-up that completes was really answered.
StationOptions retryingTiming(bool headless)
{
    StationOptions timing;
    timing.connectTimeoutMs = 500;
    timing.answerWaitMs = Unreached;
    timing.reconnectDelayMs = 10;
    timing.headless = headless;
    return timing;
}

// Under the windows: one box for the outage, however many attempts; the
// engine's return is found on its own and written in the error log.
TEST_F(StationTest, WindowsRetryAnUnreachableEngineWithOneBoxAndLogTheRecovery)
{
    // Read before the stop, because the engine must come back on the port the station keeps
    // trying.
    const quint16 port = engine.port();
    engine.stop();
    make(retryingTiming(false));
    int attempts = 0;
    // Connected after make() and before start(), so the first attempt is counted as well.
    QObject::connect(station.get(), &Station::connecting, station.get(), [&] { ++attempts; });
    station->start();
    // Four attempts begun means that at least three have failed, enough to show a box for each
    // failure if there were one.
    ASSERT_TRUE(pumpUntil([&] { return attempts >= 4; }));
    ASSERT_EQ(messages.shown.size(), 1u) << "one box for the outage, not one per attempt";
    EXPECT_EQ(messages.shown[0].title, "AGW Error");
    clock.advance(3600); // the windows do not repeat it
    // Two more attempts from here make sure that one has begun and failed entirely after the clock
    // was moved. Waiting for a single one could catch an attempt that was judged by the old time.
    const int seen = attempts;
    ASSERT_TRUE(pumpUntil([&] { return attempts >= seen + 2; }));
    EXPECT_EQ(messages.shown.size(), 1u);

    // Added to the 3600 s above this gives the 3642 s expected in the log. The outage is measured
    // on the test clock, so the figure is exact however long the test takes.
    clock.advance(42);
    ASSERT_TRUE(engine.listen(port));
    ASSERT_TRUE(setUpSent(1));
    EXPECT_EQ(view.panels[1], "Connected to 127.0.0.1 On port " + ctx.settings.IPPort);
    // The value is the number of the link that came back, here link 0, told once.
    EXPECT_EQ(messages.linkBacks, std::vector<int>{0}); // the box goes
    const std::string log = errorLogText();
    EXPECT_EQ(occurrences(log, "Cannot reach the AGW engine"), 1u) << log;
    EXPECT_NE(log.find("The AGW engine at 127.0.0.1 port " + ctx.settings.IPPort +
                       " is connected again, after 3642 s out of reach"),
              std::string::npos)
        << log;
}

// While the engine is away the menu offers Disconnect, which ends the
// retries, whichever link it is; Connect then tries again at once.
class DisconnectWhileAway : public StationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DisconnectWhileAway, EndsTheRetries)
{
    engine.stop();
    // Only the kind of link changes; address and port stay those of the stopped engine, so both
    // kinds fail in the same way.
    ctx.settings.Interface = GetParam();
    const StationOptions timing = retryingTiming(false);
    make(timing);
    int attempts = 0;
    QObject::connect(station.get(), &Station::connecting, station.get(), [&] { ++attempts; });
    station->start();
    // A second attempt proves that the retries are running before the menu is asked to end them.
    ASSERT_TRUE(pumpUntil([&] { return attempts >= 2; }));
    EXPECT_EQ(station->connectItemCaption(), "Disconnect");
    EXPECT_TRUE(station->connectItemEnabled());

    station->FileMenuConnect_Click();
    EXPECT_EQ(station->connectItemCaption(), "Connect");
    const int seen = attempts;
    bool retryDelaysPassed = false;
    // Ten retry delays, 100 ms in all, pass while the event loop runs. A retry timer left active
    // would fire in that time and raise the count.
    QTimer::singleShot(10 * timing.reconnectDelayMs, station.get(), [&] { retryDelaysPassed = true; });
    ASSERT_TRUE(pumpUntil([&] { return retryDelaysPassed; }));
    EXPECT_EQ(attempts, seen);

    station->FileMenuConnect_Click(); // Connect
    // Checked without running the event loop in between: the new attempt starts within the click
    // and does not wait for the reconnect delay.
    EXPECT_EQ(attempts, seen + 1);
    EXPECT_EQ(station->connectItemCaption(), "Disconnect");
}

// A test name cannot hold the hyphen of "KISS-TCP", so each value gets a name of its own. The
// parameter is a char pointer, and making one side a std::string compares the text and not the
// address.
INSTANTIATE_TEST_SUITE_P(Links, DisconnectWhileAway, ::testing::Values("AGW", "KISS-TCP"),
                         [](const auto& info) { return std::string(info.param == std::string("AGW") ? "Agw" : "KissTcp"); });

TEST_F(StationTest, CloseInsideAFrameIsHandledAndTheNextConnectionStartsClean)
{
    engine.answering = false;
    engine.onFrame = [&](const EngineFrame& frame) {
        // Limited to the first connection, so the second one is answered normally.
        if (frame.connection == 1 && frame.kind == 'G') {
            // An AGW header has 36 bytes, so 20 bytes end in the middle of it. If the station kept
            // them, the next connection's first answer would be read 20 bytes out of step and,
            // with the answer wait out of reach, the set-up would never complete.
            engine.send(agwFrame('G', engine.portInfo).substr(0, 20));
            engine.closeClient();
        }
    };
    make().start();
    // The count of connections is needed too, because bConnected() is also false before the first
    // connection is made.
    ASSERT_TRUE(pumpUntil([&] { return engine.connections == 1 && !station->bConnected(); }));

    // The connection was lost before its set-up was complete, and neither timer may be running. A
    // disconnect from the menu after a full set-up differs: there both go on.
    EXPECT_FALSE(StationProbe::tmrTx(*station).isActive());
    EXPECT_FALSE(StationProbe::tmrUtil(*station).isActive());
    EXPECT_EQ(station->connectItemCaption(), "Disconnect"); // it is retried
    EXPECT_TRUE(station->connectItemEnabled());
    EXPECT_EQ(view.panels[1], "Not Connected to AGW");
    EXPECT_EQ(view.panels[3], "");
    EXPECT_TRUE(messages.shown.empty()); // a close is not an error

    station->FileMenuConnect_Click(); // Disconnect: no retry follows
    EXPECT_EQ(station->connectItemCaption(), "Connect");
    engine.answering = true;
    // The set-up must run from its beginning again, G first, and both timers must be active at its
    // end.
    station->FileMenuConnect_Click();
    ASSERT_TRUE(setUpSent(2));
    EXPECT_EQ(engine.kinds(2), "GRKKXk");
    EXPECT_EQ(ctx.portDescriptions[0], "Port1 first radio");
    EXPECT_EQ(view.panels[3], "AGW Version 2005.127");
    EXPECT_TRUE(StationProbe::tmrTx(*station).isActive());
    EXPECT_TRUE(StationProbe::tmrUtil(*station).isActive());
}

TEST_F(StationTest, MenuDisconnectUnregistersAndLeavesTheTimersRunning)
{
    make().start();
    ASSERT_TRUE(setUpSent(1));
    station->FileMenuConnect_Click();
    ASSERT_TRUE(engineSawClose());

    // The 'x' unregisters the callsign and is the last frame before the close.
    EXPECT_EQ(engine.kinds(1), "GRKKXkx");
    EXPECT_FALSE(station->bConnected());
    // Unlike the beacons and repeats, which need the connection, the timers are not tied to it
    // after a disconnect by the user.
    EXPECT_TRUE(StationProbe::tmrTx(*station).isActive());
    EXPECT_TRUE(StationProbe::tmrUtil(*station).isActive());
    EXPECT_EQ(station->connectItemCaption(), "Connect");
    EXPECT_EQ(view.panels[1], "Not Connected to AGW");
    EXPECT_EQ(view.panels[3], "");
    EXPECT_TRUE(messages.shown.empty());
}

// The parameter is the headless option.
class EngineRestart : public StationTest, public ::testing::WithParamInterface<bool> {};

// A routine restart of the engine: the loss and the return are in the error
// log, the station is back on the air with its beacon, headless or not.
TEST_P(EngineRestart, StationReconnectsOnItsOwnAndBeaconsAgain)
{
    const bool headless = GetParam();
    make(retryingTiming(headless)).start();
    ASSERT_TRUE(setUpSent(1));

    const quint16 port = engine.port();
    engine.stop();
    // The station must have noticed the loss before the engine listens again, so that the log has
    // both the outage and the return.
    ASSERT_TRUE(pumpUntil([&] { return view.panels[1] == "Not Connected to AGW"; }));
    ASSERT_TRUE(engine.listen(port));
    ASSERT_TRUE(setUpSent(2));
    EXPECT_EQ(engine.kinds(2), "GRKKXk");
    EXPECT_TRUE(station->bConnected());
    EXPECT_EQ(view.panels[1], "Connected to 127.0.0.1 On port " + ctx.settings.IPPort);

    // Headless, the close itself is told, and it is the first message because it comes before any
    // failed attempt.
    if (headless) {
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].text, "The connection was closed by the packet engine at 127.0.0.1:" +
                                              ctx.settings.IPPort + ". Reconnecting in 0 s.");
    } else {
        // A close is no error; a box comes only if an attempt failed while the engine was away.
        EXPECT_TRUE(std::all_of(messages.shown.begin(), messages.shown.end(),
                                [](const auto& shown) { return shown.title == "AGW Error"; }));
    }
    const std::string log = errorLogText();
    const std::string engineName = "The AGW engine at 127.0.0.1 port " + ctx.settings.IPPort;
    // The close opens the outage in the log and the return ends it. Attempts that fail in between
    // add nothing, which is why "Cannot reach" must not appear.
    EXPECT_EQ(occurrences(log, "< " + engineName + " closed the connection; connecting again in 0 s >"), 1u) << log;
    EXPECT_EQ(occurrences(log, "Cannot reach"), 0u) << "one report for the outage";
    EXPECT_EQ(occurrences(log, engineName + " is connected again, after "), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(Station, EngineRestart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Headless" : "Windows"; });

TEST_F(StationTest, HeadlessUnreachableEngineIsToldAtTheChangeThenEveryTenMinutes)
{
    engine.stop();
    make(retryingTiming(true));
    int attempts = 0;
    // The parameter hides the fixture's engine: inside this slot the name means the address text
    // the station gives with each attempt.
    QObject::connect(station.get(), &Station::connecting, station.get(), [&](const std::string& engine) {
        EXPECT_EQ(engine, "127.0.0.1:" + ctx.settings.IPPort);
        ++attempts;
    });
    station->start();
    ASSERT_TRUE(pumpUntil([&] { return attempts >= 4; }));
    ASSERT_EQ(messages.shown.size(), 1u) << "once at the change, not at every attempt";
    EXPECT_EQ(messages.shown[0].text.rfind("Cannot reach the packet engine at 127.0.0.1:", 0), 0u);

    // One second short of the ten minutes. Two further attempts fail at this time and must not be
    // told.
    clock.advance(599);
    const int seen = attempts;
    ASSERT_TRUE(pumpUntil([&] { return attempts >= seen + 2; }));
    EXPECT_EQ(messages.shown.size(), 1u);

    // 599 + 1 = 600 s since the first message: the next failed attempt is told again, with the
    // same text.
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return messages.shown.size() >= 2; }));
    EXPECT_EQ(messages.shown[1].text, messages.shown[0].text);
    EXPECT_EQ(occurrences(errorLogText(), "Cannot reach the AGW engine"), 1u) << "the log has the outage once";
}

TEST_F(StationTest, EngineThatComesAndGoesIsReportedAgainAtOnce)
{
    make(retryingTiming(true)).start();
    ASSERT_TRUE(setUpSent(1));
    const quint16 port = engine.port();
    engine.stop();
    ASSERT_TRUE(pumpUntil([&] { return messages.shown.size() >= 1; }));
    ASSERT_TRUE(engine.listen(port));
    // The return must be complete before the second stop, since it is what ends the first outage.
    ASSERT_TRUE(setUpSent(2));
    engine.stop();
    // The clock has not been moved, so the ten minutes between repeated messages have not passed.
    // The second message comes only because the return started the count anew.
    ASSERT_TRUE(pumpUntil([&] { return messages.shown.size() >= 2; })) << "a new outage is a new change";
    EXPECT_EQ(messages.shown[1].text, messages.shown[0].text);
    EXPECT_EQ(occurrences(errorLogText(), " closed the connection; "), 2u);
}

// A second radio on its own engine: its ports are 9.., it repeats while link 0 is away, and it drains on the stop.
TEST_F(StationTest, FurtherLinkRepeatsOnItsOwnPortsWhileLinkZeroIsAway)
{
    FakeEngine second;
    const DigiSettings& link = addLink(second);
    // Lets the station repeat a frame with WIDE2-2 in its path; without it the second engine would
    // get no copy to count.
    ctx.settings.EnableWide = true;
    ctx.portEnabled[8] = true; // station port 9: the second engine's first
    make(retryingTiming(true));
    std::vector<std::string> linkLines;
    // Gives the state of a link as its number and a text. Both are joined into one string, so "1
    // Link 1: ..." shows that the number and the text name the same link.
    QObject::connect(station.get(), &Station::linkChanged, station.get(),
                     [&](int n, const std::string& text) { linkLines.push_back(std::to_string(n) + " " + text); });
    station->start();
    ASSERT_TRUE(setUpSent(1));
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 1); }));
    EXPECT_NE(linkLines.back().find("1 Link 1: Connected to 127.0.0.1 On port " + link.IPPort), std::string::npos)
        << linkLines.back();

    // Counts the raw frames an engine received that hold the text. Both engines are asked: the
    // repeat belongs to the engine whose radio heard the frame and must not go to the other.
    const auto repeatedOn = [](const FakeEngine& e, const std::string& text) {
        return std::ranges::count_if(e.frames, [&](const EngineFrame& f) {
            return f.kind == 'K' && f.data.find(text) != std::string::npos;
        });
    };
    engine.stop(); // link 0's engine goes away; the second radio goes on
    // StationProbe::connection() gives the chosen engine, which is link 0, so this waits for link
    // 0 alone.
    ASSERT_TRUE(pumpUntil([&] { return !StationProbe::connection(*station).bConnected(); }));
    EXPECT_TRUE(StationProbe::tmrUtil(*station).isActive()) << "the remote shutdown check goes on";
    EXPECT_TRUE(StationProbe::tmrTx(*station).isActive());
    second.send(rawUiFrame("QQ2CD", "APRS", ">cross", 0, {"WIDE2-2"}));
    ASSERT_TRUE(pumpUntil([&] { return repeatedOn(second, ">cross") == 1; }));
    EXPECT_EQ(repeatedOn(engine, ">cross"), 0);
    ASSERT_FALSE(view.reports.empty());
    // Ports are counted from 1 in the reports: link 1 has the block 9 to 16, so the first port of
    // its engine is station port 9.
    EXPECT_EQ(view.reports.back().port, 9);
    EXPECT_NE(view.reports.back().in1.find("Port=9"), std::string::npos) << view.reports.back().in1;
    // The wait above has already found this frame, so the iterator can be used without a check
    // against the end.
    const auto sent = std::ranges::find_if(second.frames, [](const EngineFrame& f) {
        return f.kind == 'K' && f.data.find(">cross") != std::string::npos;
    });
    EXPECT_EQ(sent->port, 0) << "the engine's own port number";

    // Closes only the connection; the engine still listens, and a second connection shows that a
    // further link retries by itself as link 0 does.
    second.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return linkLines.back().starts_with("1 Link 1: ") && second.connections == 2; }));
    // Here link 0 is away and link 1 has only just reconnected, and the stop must still come to
    // its end.
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); })) << "each link stopped";
}

// Each link's outage message stands for that link: link 0's return takes down its own, not link 1's.
TEST_F(StationTest, EachLinksReturnTakesDownItsOwnOutageMessage)
{
    FakeEngine second;
    addLink(second);
    make(retryingTiming(false)).start();
    ASSERT_TRUE(setUpSent(1));
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 1); }));
    // Drops what the first connections may have recorded, so that only the returns after the
    // outage are compared.
    messages.linkBacks.clear();
    // Counts by the link number kept with each message. The total is checked as well, so a message
    // for a different link does not go unseen.
    const auto shownFor = [&](int link) {
        return std::ranges::count(messages.shown, link, &RecordingMessages::Shown::link);
    };

    const quint16 first = engine.port(), further = second.port();
    engine.stop();
    second.stop();
    ASSERT_TRUE(pumpUntil([&] { return shownFor(0) == 1 && shownFor(1) == 1; }));
    EXPECT_EQ(messages.shown.size(), 2u);
    ASSERT_TRUE(engine.listen(first));
    ASSERT_TRUE(setUpSent(2));
    // Link 1 is still away at this point, and its message must still stand.
    EXPECT_EQ(messages.linkBacks, std::vector<int>{0});
    ASSERT_TRUE(second.listen(further));
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 2); }));
    EXPECT_EQ(messages.linkBacks, (std::vector<int>{0, 1}));
}

// Each link takes its engine ports 1 to 8 once there are further links; a frame on another is not heard, and is
// told once, then counted.
struct PastTheBlockCase {
    // Also the test's name, so letters and digits only.
    const char* name;
    int link;
    int reportedPort; // the station port of the frame on engine port 1
    // The station ports of the link's block as the note words them. Link n has the ports 8n + 1 to
    // 8n + 8: 1 to 8 for link 0 and 9 to 16 for link 1.
    std::string block;
};

class FrameOnAPortPastItsLinksBlock : public StationTest, public ::testing::WithParamInterface<PastTheBlockCase> {};

TEST_P(FrameOnAPortPastItsLinksBlock, IsToldOnceAndCounted)
{
    const PastTheBlockCase& c = GetParam();
    FakeEngine second;
    addLink(second);
    ctx.settings.EnableWide = true;
    // Both first ports are enabled, so in either case the frame on engine port 1 is reported and a
    // disabled port cannot be the reason for silence.
    ctx.portEnabled[0] = ctx.portEnabled[8] = true;
    make(retryingTiming(true));
    std::vector<std::string> notes;
    QObject::connect(station.get(), &Station::linkNote, station.get(),
                     [&](const std::string& text) { notes.push_back(text); });
    station->start();
    ASSERT_TRUE(setUpSent(1));
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 1); }));

    FakeEngine& sending = c.link == 0 ? engine : second;
    // The frame carries the port counted from 0, while the text and the notes count from 1. For
    // link 0 the value 8 would become station port 9, the first of link 1, if it were not held to
    // the block. Frames of one connection are handled in order, so the report for the last shows
    // that the first two are done.
    for (int port : {8, 15, 0}) // engine ports 9, 16 and 1; the last one's report shows the others were taken
        sending.send(rawUiFrame("QQ2CD", "APRS", ">on port " + std::to_string(port + 1), port, {"WIDE2-2"}));
    ASSERT_TRUE(pumpUntil([&] { return !view.reports.empty(); }));
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].port, c.reportedPort);
    const std::string name = "Link " + std::to_string(c.link) + ": ";
    // Two frames fell outside the block but only the first is told now, with its own port 9; the
    // one on port 16 is only counted.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], name + "a frame on engine port 9 is not heard: the ports 1 to 8 of this link are station "
                               "ports " + c.block + ", and no station port takes the others. Such frames are "
                               "counted and told at the stop.");

    // The stop gives the total. It is 2 because the frame already told is counted too.
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], name + "2 frames not heard, on engine ports past 8");
    EXPECT_EQ(occurrences(errorLogText(), notes[0]), 1u) << errorLogText();
    EXPECT_EQ(occurrences(errorLogText(), notes[1]), 1u) << errorLogText();
}

INSTANTIATE_TEST_SUITE_P(Table, FrameOnAPortPastItsLinksBlock,
                         ::testing::Values(PastTheBlockCase{"FurtherLink", 1, 9, "9 to 16"},
                                           // Its ports 9 and up would be link 1's.
                                           PastTheBlockCase{"LinkZero", 0, 1, "1 to 8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Beacon line for a port of a further link goes when that link is up, while link 0's engine cannot be reached.
TEST_F(StationTest, BeaconOfAFurtherLinksPortGoesWhileLinkZeroIsAway)
{
    FakeEngine second;
    {
        // The braces close the file before load() reads it; until then the text may still be in
        // QFile's buffer.
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-1\nEnabled=True\nIPAddress=127.0.0.1\nIPPort=" +
                    ctx.settings.IPPort +
                    "\nBeacon 1=every=30 status=first radio\nBeacon 2=every=30 port=8 status=second radio\n"
                    "[Link 1]\nInterface=AGW\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(second.port()) + "\n")
                       .c_str());
    }
    // Link 0 is unreachable from the start, so its beacon has never had a connection to go out on.
    const quint16 first = engine.port();
    engine.stop();
    make(retryingTiming(true)).load();
    station->start();
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 1); }));
    // A status beacon's text begins with '>', and it ends the frame, so matching the end finds
    // just these beacons and not those of the set-up.
    const auto beacons = [](const FakeEngine& on, const std::string& status) {
        return std::ranges::count_if(on.frames, [&](const EngineFrame& f) {
            return f.kind == 'K' && f.data.ends_with(">" + status);
        });
    };
    ASSERT_TRUE(pumpUntil([&] { return beacons(second, "second radio") == 1; }));
    // The Beacon line counts ports from 0: port=8 is station port 9, which is port 0 on link 1's
    // own engine.
    EXPECT_EQ(std::ranges::find_if(second.frames, [](const EngineFrame& f) { return f.kind == 'K'; })->port, 0);

    second.closeClient(); // back before the interval: not again
    ASSERT_TRUE(pumpUntil([&] { return setUp(second, 2); }));
    EXPECT_EQ(beacons(second, "second radio"), 1);

    ASSERT_TRUE(engine.listen(first)); // link 0's beacon has waited for link 0, not failed on it
    // Connection 1, because this engine was stopped before the station started and has not been
    // connected to until now.
    ASSERT_TRUE(setUpSent(1));
    ASSERT_TRUE(pumpUntil([&] { return beacons(engine, "first radio") == 1; }));
    // A beacon tried on the dead link would have left an error naming SendBeacon.
    EXPECT_EQ(occurrences(errorLogText(), "SendBeacon"), 0u) << errorLogText();
}

// The calling sequence names the traced procedures only, each once.
TEST_F(StationTest, CallingSequencesListTracedProceduresOnly)
{
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Not a number, so reading it fails inside load() and the error report shows the calling
        // sequence of that moment.
        file.write("[Digi]\nDupe=abc\n");
    }
    make().load();
    EXPECT_NE(errorLogText().find("Calling sequence  :\n\t1 : Form_Load\n\r\n"), std::string::npos) << errorLogText();

    // Starts again from default settings, so nothing of the broken file is left, and sets only
    // what the second half needs.
    ctx.settings = {};
    ctx.settings.Callsign = "QQ1AB";
    ctx.settings.SubAlias = "QQ1AB-1";
    ctx.settings.Enabled = true;
    ctx.settings.EnableWide = true;
    ctx.settings.IPAddress = "127.0.0.1";
    ctx.settings.IPPort = std::to_string(engine.port());
    ctx.portEnabled[0] = true;
    ctx.rules[0] = "+[QQ"; // a rule that fails when it is matched
    station->start();
    ASSERT_TRUE(setUpSent(1));
    // Removes the report of the first half and whatever the set-up wrote, so the log fills again
    // only with the error of the rule.
    QFile::remove(ctx.errorLog.path());
    engine.send(rawUiFrame("QQ2CD", "APRS", "hello", 0));
    ASSERT_TRUE(pumpUntil([&] { return !errorLogText().empty(); }));
    // The outer procedure comes first, and the list starts at 1 again: the sequence of the earlier
    // error has been taken down.
    EXPECT_NE(errorLogText().find("Calling sequence  :\n\t1 : AGWDecodedPacket\n\t2 : CheckRules\n\r\n"),
              std::string::npos)
        << errorLogText();
}

// A Beacon line of the file goes out when the engine is set up, and not again at a reconnect before its interval.
TEST_F(StationTest, BeaconLinesGoOutAtConnectOnTheirPortAndPath)
{
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file must name the engine's address and port itself, because load() runs before
        // start() here.
        file.write(("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-1\nEnabled=True\nPortEnabled 0=True\n"
                    "IPAddress=127.0.0.1\nIPPort=" + ctx.settings.IPPort +
                    "\nBeacon 1=every=30 port=1 path=WIDE2-1 status=Kestrin digi\n")
                       .c_str());
    }
    make().load();
    station->start();
    ASSERT_TRUE(setUpSent(1));
    // Two clicks: the first disconnects and the second connects again at once, well within the
    // beacon's interval.
    station->FileMenuConnect_Click();
    ASSERT_TRUE(engineSawClose());
    station->FileMenuConnect_Click();
    ASSERT_TRUE(setUpSent(2));

    std::vector<EngineFrame> status;
    // Looks through the frames of both connections, so a beacon repeated at the reconnect would
    // make it two.
    std::ranges::copy_if(engine.frames, std::back_inserter(status),
                         [](const EngineFrame& f) { return f.data.ends_with(">Kestrin digi"); });
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].connection, 1);
    EXPECT_EQ(status[0].kind, 'K');
    // The port of the Beacon line goes to the engine unchanged on link 0, since both count from 0.
    EXPECT_EQ(status[0].port, 1);
    const ax25::Frame frame = ax25::decodeFrame(std::string_view(status[0].data).substr(1)); // after the KISS byte
    // The sender is the SubAlias and not the Callsign, and the path is the one of the Beacon line,
    // not DigiTxPath.
    EXPECT_EQ(frame.From + ">" + frame.To + "," + frame.Via, "QQ1AB-1>APZKES,WIDE2-1");
}

TEST_F(StationTest, UnknownKindsAndGarbageDoNotStopTheStation)
{
    make().start();
    ASSERT_TRUE(setUpSent(1));

    std::string noise;
    // Fixed noise, the same in each run. It starts 13, 110, 207, 48, and because 97 is odd it goes
    // through all 256 byte values before it repeats, so 300 bytes hold each value at least once.
    for (int i = 0; i < 300; ++i)
        noise += static_cast<char>((i * 97 + 13) & 0xFF);
    // All in one write: kinds the station does not know, an answer to the registration, then three
    // raw frames that cannot be decoded. The two-byte one needs its length given, as it begins
    // with a zero byte. The valid frame at the end is the marker that the rest has been worked
    // through.
    engine.send(agwFrame('Z', "unknown") + agwFrame('X', std::string(1, '\x01'), 0, "QQ1AB") + agwFrame('y', "") +
                agwFrame('K', noise, 0xFF) + agwFrame('K', "") + agwFrame('K', std::string("\x00\x82", 2)) +
                rawUiFrame("QQ2CD", "APRS", "after the noise"));
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(view.in.begin(), view.in.end(),
                           [](const std::string& line) { return line.find("after the noise") != std::string::npos; });
    }));

    station->FileMenuConnect_Click();
    ASSERT_TRUE(engineSawClose());
    // No frame of the noise drew a reply: after the set-up there is only the unregister.
    EXPECT_EQ(engine.kinds(1), "GRKKXkx");
    // The three raw frames that are no AX.25 frame are named once, when the link ends.
    EXPECT_EQ(occurrences(errorLogText(), "dropped: 3 frames that did not decode"), 1u) << errorLogText();
}

struct PortInfoCase {
    const char* name;
    std::string text;
    std::vector<std::string> expectedFirst; // entries 0.., the rest stay "old"
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name and not the raw
// bytes of the struct.
void PrintTo(const PortInfoCase& c, std::ostream* os)
{
    *os << c.name;
}

// Needs neither station nor engine: it calls storePortDescriptions() directly on a table of its
// own.
class PortInfo : public ::testing::TestWithParam<PortInfoCase> {};

TEST_P(PortInfo, FillsOnlyWhatWasReceived)
{
    PortDescriptions descriptions;
    descriptions.fill("old");
    storePortDescriptions(GetParam().text, descriptions);
    const auto& expected = GetParam().expectedFirst;
    // Goes over the whole table, so an entry written beyond the expected ones is found as well.
    for (size_t i = 0; i < descriptions.size(); ++i)
        EXPECT_EQ(descriptions[i], i < expected.size() ? expected[i] : "old") << "entry " << i;
}

// The announced count and the number of ports listed are separate, so the two can disagree:
// manyPorts(5, 2) gives "5;P0;P1;".
std::string manyPorts(int count, int listed)
{
    std::string text = std::to_string(count) + ";";
    for (int i = 0; i < listed; ++i)
        text += "P" + std::to_string(i) + ";";
    return text;
}

// The names manyPorts() lists, from P0 on: portNames(101) ends with P100.
std::vector<std::string> portNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("P" + std::to_string(i));
    return names;
}

// As many entries are filled as are both counted and listed, up to the end of the table. A count
// of 250 with 120 listed gives 101 entries, P0 to P100. HugeCount replaces the leading "0" by a
// number too large for 64 bits, which must act as a large count and not as an error. An empty
// description still takes its place, while a count that is no number, negative or zero leaves the
// table as it was.
INSTANTIATE_TEST_SUITE_P(
    Parsing, PortInfo,
    ::testing::Values(
        PortInfoCase{"TwoPorts", "2;Port1 first radio;Port2 second radio;", {"Port1 first radio", "Port2 second radio"}},
        PortInfoCase{"NoTrailingSeparator", "2;Port1 a;Port2 b", {"Port1 a", "Port2 b"}},
        PortInfoCase{"BlanksTrimmed", " 2 ;  Port1 a ; Port2 b ;", {"Port1 a", "Port2 b"}},
        PortInfoCase{"DireWolfListsUnusedChannelsBeyondItsCount",
                     "1;Port1 first soundcard mono;Port2 INVALID CHANNEL;Port3 INVALID CHANNEL;"
                     "Port4 INVALID CHANNEL;Port5 INVALID CHANNEL;Port6 INVALID CHANNEL;",
                     {"Port1 first soundcard mono"}},
        PortInfoCase{"UnusedChannelsWithinTheCount", "2;Port1 first soundcard mono;Port2 INVALID CHANNEL;",
                     {"Port1 first soundcard mono", "Port2 INVALID CHANNEL"}},
        PortInfoCase{"FewerListedThanCounted", "5;Port1 a;Port2 b;", {"Port1 a", "Port2 b"}},
        PortInfoCase{"MoreListedThanCounted", "1;Port1 a;Port2 b;", {"Port1 a"}},
        PortInfoCase{"CountHeldToTheTable", manyPorts(250, 120), portNames(101)},
        PortInfoCase{"HugeCount", manyPorts(0, 3).replace(0, 1, "99999999999999999999"), portNames(3)},
        PortInfoCase{"EmptyDescriptionKept", "2;;Port2 b;", {"", "Port2 b"}},
        PortInfoCase{"NoAnswer", "", {}},
        PortInfoCase{"NotANumber", "Port1 a;Port2 b;", {}},
        PortInfoCase{"Negative", "-2;Port1 a;", {}},
        PortInfoCase{"CountOnly", "2", {}},
        PortInfoCase{"Zero", "0;Port1 a;", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, UnloadUnregistersClosesAndSavesOnce)
{
    make().start();
    ASSERT_TRUE(setUpSent(1));
    station->Unload();
    ASSERT_TRUE(engineSawClose());

    EXPECT_EQ(engine.kinds(1), "GRKKXkx");
    // The unregister names the same callsign as the registration did.
    EXPECT_EQ(engine.frames.back().callFrom, "QQ1AB");
    EXPECT_NE(storedText().find("Callsign=QQ1AB"), std::string::npos);
    // One signal, and its value says that the settings were saved.
    EXPECT_EQ(unloads, std::vector<bool>{true});
    EXPECT_FALSE(StationProbe::tmrTx(*station).isActive());
    EXPECT_FALSE(StationProbe::tmrUtil(*station).isActive());

    // After the stop, a further Unload() must not save or signal again, and the menu item must not
    // open a connection.
    station->Unload();
    station->FileMenuConnect_Click(); // a stopped station stays stopped
    EXPECT_EQ(unloads, std::vector<bool>{true});
    EXPECT_EQ(StationProbe::tcpWinsock(*station).state(), QAbstractSocket::UnconnectedState);
}

TEST_F(StationTest, RemoteShutdownUnloadsAtTheNextShutdownCheck)
{
    ctx.settings.RemoteCommandFrom = {"QQ9ZZ"};
    StationOptions timing = answeredTiming();
    // The shutdown command is not carried out where it is received but at the next run of this
    // timer, so a short interval keeps the test short.
    timing.utilIntervalMs = 20;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));

    // Sent by a station listed in RemoteCommandFrom and addressed to the SubAlias.
    engine.send(rawUiFrame("QQ9ZZ", "QQ1AB-1", "{{CSHUTDOWN"));
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));
    ASSERT_TRUE(engineSawClose());

    // The stop takes the usual way: unregister, close and save.
    EXPECT_EQ(engine.kinds(1), "GRKKXkx");
    EXPECT_EQ(unloads, std::vector<bool>{true});
    EXPECT_NE(storedText().find("Callsign=QQ1AB"), std::string::npos);
}

#ifdef __linux__
// Each case ends its process's dumpable state for good, so each runs in a process of its own.
class KeyInMemory : public StationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyInMemory, KeepsTheProcessOutOfCoreFiles)
{
    const bool fromSetup = GetParam();
    // With "Loaded" the key is in the file and load() must act on it. With "SetInSetup" there is
    // no file, and the key arrives later through applySetup().
    if (!fromSetup) {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Digi]\nCallsign=QQ1AB\nRemoteCommandKey=Kestrin key\n");
    }
    make().load();
    // 1 is the normal state of a process and 0 means that it leaves no core file. The value 1
    // before the set-up shows that the key, and not load() as such, brings the change.
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), fromSetup ? 1 : 0);
    if (fromSetup) {
        SetupApplied applied;
        applied.RemoteCommandKey = "Kestrin key";
        station->settings().applySetup(applied);
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(StationTest, KeyInMemory, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SetInSetup" : "Loaded"; });
#endif

TEST_F(StationTest, AProvenShutdownIsNotObeyedAgainByTheNextRun)
{
    ctx.settings.RemoteCommandFrom = {"QQ9ZZ"};
    ctx.settings.RemoteCommandKey = "Kestrin key";
    // The proof is made from the key, sender, addressee, command and the current minute,
    // utcSeconds() / 60, so the same text would be a different proof a minute later.
    const std::string shutdown =
        "{{CSHUTDOWN," + remoteCommandProof("Kestrin key", "QQ9ZZ", "QQ1AB-1", "SHUTDOWN", ctx.clock.utcSeconds() / 60);
    StationOptions timing = answeredTiming();
    timing.utilIntervalMs = 20;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    engine.send(rawUiFrame("QQ9ZZ", "QQ1AB-1", shutdown));
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));
    ASSERT_TRUE(engineSawClose());
    // Written beside the settings, which is how the knowledge of a used proof outlasts the run.
    EXPECT_TRUE(QFile::exists(storeDir.filePath("UsedProofs.txt")));

    // The next run, over the same store, hears the frame played again a minute later.
    clock.advance(60);
    // load() matters here: the new station starts with what the first run left in the store.
    make(timing).load();
    station->start();
    ASSERT_TRUE(setUpSent(2));
    engine.send(rawUiFrame("QQ9ZZ", "QQ1AB-1", shutdown));
    ASSERT_TRUE(pumpUntil([&] {
        // The clock started at noon and was moved by 60 s, hence 12:01:00. The row shows that the
        // command was received and refused, not merely lost.
        return std::ranges::count(view.out, "12:01:00 Digi Command - Refused from QQ9ZZ") == 1;
    })) << ::testing::PrintToString(view.out);
    // The result is not used: the condition is never true and the call only lets 100 ms pass, time
    // for several intervals of 20 ms in which a pending shutdown would be obeyed.
    pumpUntil([] { return false; }, 100); // a shutdown check or two
    // The single entry comes from the first run, since the list is kept over both stations.
    EXPECT_EQ(unloads, std::vector<bool>{true});
}

TEST_F(StationTest, StoreThatCannotBeWrittenKeepsTheOldFileAndTellsTheUser)
{
    // The unknown key makes a rewritten file easy to tell from the old one.
    const std::string old = "[Digi]\nCallsign=OLD1\nUnknownKey=kept\n";
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old.data(), static_cast<qint64>(old.size()));
    }
    make();
    // Makes the new store clearly larger than the limit set below, so that writing it fails part
    // of the way through.
    for (std::string& rule : ctx.rules)
        rule = "+" + std::string(100, 'Q'); // a store of 10 kB
    {
        // The limit ends with this block, so the checks after it run without it.
        FileSizeLimit limit(4096); // the error report fits, the whole store does not
        station->Unload();
    }

    // The stop is not held up by the failure: it signals its end, with false for the settings not
    // saved.
    EXPECT_EQ(unloads, std::vector<bool>{false});
    // The failed write must leave the former file whole, neither cut short nor emptied.
    EXPECT_EQ(storedText(), old);
    EXPECT_FALSE(errorLogText().empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Kestrin");
    EXPECT_NE(messages.shown[0].text.find(store.folder().toStdString()), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("can be written"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find(store.fileOf("Kestrin").toStdString() + " (Path/File access error: "),
              std::string::npos)
        << "the reason, not only where to look";
}

// ---- An engine that misbehaves ----

StationOptions watchedTiming()
{
    // Short waits, so that the station's watch over a silent engine can be seen: 150 ms of silence
    // lead to a question, and 1500 ms without an answer to a reset.
    StationOptions timing = answeredTiming();
    timing.reconnectDelayMs = 20;
    timing.engineSilenceMs = 150;
    timing.engineAnswerMs = 1500; // ten times the silence, so the two waits cannot pass for each other
    return timing;
}

// True if a row contains the text anywhere, since the rows hold more than the frame's data.
bool shows(const std::deque<std::string>& rows, const std::string& text)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

TEST_F(StationTest, EngineThatStopsReadingIsDroppedOnceAndRepeatsFlowAfterTheReconnect)
{
    StationOptions timing = watchedTiming();
    // Takes the silence check out of play, so that only the send limit can cause the drop.
    timing.engineSilenceMs = Unreached;
    timing.sendLimitBytes = 64 * 1024;
    ctx.settings.EnableWide = true;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));

    // The engine goes on sending while it reads nothing, so each frame the station repeats adds to
    // its send queue.
    engine.setReading(false);
    int sent = 0;
    ASSERT_TRUE(pumpUntil([&] {
        std::string batch;
        // The running number makes each text new; equal frames would be taken for duplicates and
        // not repeated, and the queue would stop growing. The batches go on until the station has
        // told of the drop.
        for (int i = 0; i < 500; ++i, ++sent)
            batch += rawUiFrame("QQ2CD", "APRS", ">frame " + std::to_string(sent), 0, {"WIDE2-2"});
        engine.send(batch);
        return !messages.shown.empty();
    }, 60000));
    // The limit holds for the queue itself: 64 KiB at most are kept for an engine that does not
    // read.
    EXPECT_LE(StationProbe::tcpWinsock(*station).bytesToWrite(), timing.sendLimitBytes);
    engine.setReading(true);
    ASSERT_TRUE(setUpSent(2));

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("has stopped reading"), std::string::npos);
    EXPECT_EQ(occurrences(errorLogText(), "stopped reading"), 1u);
    // A new sender and text, and the check asks for connection 2, so a leftover of the old queue
    // cannot pass for this repeat.
    engine.send(rawUiFrame("QQ3EF", "APRS", "after the drop", 0, {"WIDE2-2"}));
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(engine.frames.begin(), engine.frames.end(), [](const EngineFrame& f) {
            return f.connection == 2 && f.kind == 'K' && f.data.find("after the drop") != std::string::npos;
        });
    }));
}

TEST_F(StationTest, SilentEngineIsAskedForItsVersionThenResetAndConnectedAgain)
{
    StationOptions timing = watchedTiming();
    timing.reconnectDelayMs = 300; // the reset's panel text shows until then
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    // An engine that answers is only asked, after each silence and well before an answer wait would end.
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GRKKXkRR"; }, timing.engineAnswerMs));
    // Two silences, two answered questions and still the first connection.
    EXPECT_EQ(engine.connections, 1);
    EXPECT_EQ(errorLogText(), "");

    // The third question gets no answer, so the engine's answer time runs out and the connection
    // is reset.
    engine.answering = false;
    ASSERT_TRUE(pumpUntil([&] { return view.panels[1] == "AGW not answering - reconnecting"; }));
    // A single question goes before the reset; it is not repeated while the answer is awaited.
    EXPECT_EQ(engine.kinds(1), "GRKKXkRRR");
    EXPECT_NE(errorLogText().find("did not answer a version request"), std::string::npos);
    // Turned on within the 300 ms before the reconnect, so the new set-up is answered.
    engine.answering = true;
    ASSERT_TRUE(setUpSent(2));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StationTest, OversizedDataLenResetsTheConnectionAfterTheFramesBeforeIt)
{
    make(watchedTiming()).start();
    ASSERT_TRUE(setUpSent(1));
    std::string bad = agwFrame('K', "");
    // The length in an AGW header is four bytes from offset 28, lowest first, so a 1 in byte 30
    // means 1 x 65536, one more than the 65535 allowed.
    bad[30] = '\x01'; // 65536 + 0 data bytes announced
    // One write with a frame on each side of the fault. What follows the bad header cannot be told
    // apart from its data, so it has to be dropped with the connection.
    engine.send(rawUiFrame("QQ2CD", "APRS", "before the fault") + bad + rawUiFrame("QQ2CD", "APRS", "swallowed"));
    ASSERT_TRUE(setUpSent(2));

    EXPECT_TRUE(shows(view.in, "before the fault"));
    EXPECT_FALSE(shows(view.in, "swallowed"));
    EXPECT_NE(errorLogText().find("more than 65535"), std::string::npos);
    // Shows that the new connection starts reading at a frame's beginning.
    engine.send(rawUiFrame("QQ2CD", "APRS", "after the reset"));
    ASSERT_TRUE(pumpUntil([&] { return shows(view.in, "after the reset"); }));
}

TEST_F(StationTest, StopWaitsForTheBacklogThenReportsWhatWasNotSent)
{
    StationOptions timing = answeredTiming();
    // High enough that the backlog is not itself a reason to drop the connection, which would
    // leave nothing to wait for at the stop.
    timing.sendLimitBytes = 64 * 1024 * 1024;
    // The longest the stop waits for the engine to take the backlog; the engine never does here.
    timing.stopDrainMs = 100;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    engine.setReading(false);
    // More than the system buffers hold, topped up until the backlog is just under the send
    // limit: the stop's unregister takes it over, and is still queued.
    const qint64 underLimit = timing.sendLimitBytes - 1;
    while (StationProbe::tcpWinsock(*station).bytesToWrite() < underLimit)
        StationProbe::connection(*station).send(std::string(underLimit - StationProbe::tcpWinsock(*station).bytesToWrite(), 'b'));

    station->Unload();
    EXPECT_TRUE(unloads.empty()); // the wait is asynchronous
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));

    // Unsent bytes do not count as a failed save: the settings are stored and the signal says so.
    EXPECT_EQ(unloads, std::vector<bool>{true});
    EXPECT_GT(station->unsentAtStop(), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_NE(errorLogText().find("Stopped with " + std::to_string(station->unsentAtStop()) + " bytes not sent"),
              std::string::npos);
    EXPECT_NE(storedText().find("Callsign=QQ1AB"), std::string::npos);
    // The rest of the queue is given up and the socket closed, so the stop does not leave a
    // connection behind.
    EXPECT_EQ(StationProbe::tcpWinsock(*station).state(), QAbstractSocket::UnconnectedState);
}

class UnsentAtStop : public StationTest, public ::testing::WithParamInterface<bool> {};

// Headless, the reason for the exit status is told beside it; under the windows
// it is the error log's alone.
TEST_P(UnsentAtStop, IsToldOnlyHeadless)
{
    StationOptions timing = answeredTiming();
    timing.headless = GetParam();
    timing.sendLimitBytes = 64 * 1024 * 1024;
    timing.stopDrainMs = 100;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    engine.setReading(false);
    // 32 MiB: under the send limit of 64 MiB, so the connection stays, and too much for the
    // system's buffers, so part of it is still queued at the stop.
    StationProbe::connection(*station).send(std::string(32 * 1024 * 1024, 'b'));
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));

    // Built from the station's own count, since how much the system takes before it is full
    // varies.
    const std::string report = "Stopped with " + std::to_string(station->unsentAtStop()) +
                               " bytes not sent to the AGW engine, the unregister among them";
    if (GetParam()) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].title, "Kestrin");
        EXPECT_EQ(messages.shown[0].text, report);
    } else {
        EXPECT_TRUE(messages.shown.empty());
    }
    EXPECT_NE(errorLogText().find(report), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(HeadlessOrWindows, UnsentAtStop, ::testing::Bool());

// An idle station is not woken for held repeats: the timer runs only while one waits, until it leaves
// or a copy heard from another digipeater drops it.
TEST_F(StationTest, HeldRepeatTimerRunsOnlyWhileARepeatIsHeld)
{
    make().start();
    ASSERT_TRUE(setUpSent(1));
    HeldRepeats& held = StationProbe::held(*station);
    // Takes the random part out of the delay, so a repeat held for 0 s is due at once.
    held.jitterMs = [] { return 0; };
    const QTimer& timer = StationProbe::heldTimer(*station);
    EXPECT_FALSE(timer.isActive());

    held.hold({"due", "QQ2CD", "APRS", "WIDE2-1", "due", 1, 0}, 0);
    EXPECT_TRUE(timer.isActive());
    // The K after the set-up is the held repeat, sent by the timer and not by hold() itself.
    ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1) == "GRKKXkK"; }));
    // 03 and F0 are the control and protocol bytes of an AX.25 UI frame, directly before the text.
    // The literal is split because the 'd' of "due" would otherwise be read as a further hex
    // digit.
    EXPECT_TRUE(engine.frames.back().data.ends_with("\x03\xF0" "due"));
    EXPECT_FALSE(timer.isActive());

    // Long enough that it cannot leave by itself here; over 59000 ms must remain of the 60 s. Only
    // cancel() can stop the timer.
    held.hold({"taken", "QQ2CD", "APRS", "WIDE2-1", "taken", 1, 0}, 60);
    EXPECT_TRUE(timer.isActive());
    EXPECT_GT(timer.remainingTime(), 59000);
    ASSERT_TRUE(held.cancel("taken"));
    EXPECT_FALSE(timer.isActive());
}

// A ViscousDelay that would end during the stop: the held repeats are told as not sent.
TEST_F(StationTest, StopWithRepeatsHeldTellsThemNotSent)
{
    StationOptions timing = answeredTiming();
    timing.headless = true;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    // Held for 1 s each, so both are still waiting when the stop begins.
    for (const char* data : {"first", "second"})
        StationProbe::held(*station).hold({data, "QQ2CD", "APRS", "WIDE2-1", data, 1, 0}, 1);
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));

    const std::string report = "Stopped with 2 held repeats not sent";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, report);
    EXPECT_NE(errorLogText().find(report), std::string::npos);
    // Emptied by the stop, so neither can leave while the connection is being closed.
    EXPECT_TRUE(StationProbe::held(*station).empty());
    ASSERT_TRUE(engineSawClose());
    EXPECT_EQ(engine.kinds(1), "GRKKXkx"); // nothing but the unregister after the set-up
}

TEST_F(StationTest, StopWithAnEngineThatReadsSendsEverythingAndTheUnregisterLast)
{
    StationOptions timing = answeredTiming();
    timing.sendLimitBytes = 64 * 1024 * 1024;
    timing.stopDrainMs = Unreached; // a drained stop ends by itself
    ctx.settings.EnableWide = true;
    make(timing).start();
    ASSERT_TRUE(setUpSent(1));
    engine.setReading(false);
    // Frames until the system's buffers are full, so the stop has a backlog to wait for.
    int backlog = 0;
    // Each call queues one frame. As long as the system takes it at once, bytesToWrite() stays 0;
    // the first frame left over ends the loop. The counter numbers the texts and gives the number
    // of frames to expect.
    while (StationProbe::tcpWinsock(*station).bytesToWrite() == 0)
        StationProbe::connection(*station).SendUIFrame("QQ1AB", "APRS", "WIDE2-2", ">backlog " + std::to_string(backlog++), 1, "U");
    station->Unload();
    EXPECT_TRUE(unloads.empty());
    // A frame heard while the stop waits is not handled: no row, no repeat after the unregister.
    bool read = false;
    // Tells when the data has reached the station's socket, since a frame that is not handled
    // leaves no other trace to wait for.
    QObject::connect(&StationProbe::tcpWinsock(*station), &QTcpSocket::readyRead, station.get(),
                     [&] { read = true; });
    engine.send(rawUiFrame("QQ2CD", "APRS", "during the stop", 0, {"WIDE2-2"}));
    ASSERT_TRUE(pumpUntil([&] { return read; }));
    // From here the engine empties the queue, and the stop ends when the last byte is gone, not by
    // its time limit.
    engine.setReading(true);
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));
    ASSERT_TRUE(engineSawClose());

    EXPECT_EQ(station->unsentAtStop(), 0);
    EXPECT_TRUE(std::ranges::none_of(view.reports, [](const FrameReport& r) { return r.packet.Data == "during the stop"; }));
    const std::string kinds = engine.kinds(1);
    // The text from the last 'x' to the end must be that letter alone.
    EXPECT_EQ(kinds.substr(kinds.rfind('x')), "x") << "sent after the unregister";
    // Every frame of the backlog arrived, in front of the unregister: with 3 of them the string
    // would be "GRKKXkKKKx".
    EXPECT_EQ(kinds, "GRKKXk" + std::string(backlog, 'K') + "x");
}

// A hand edit made while the station runs survives its stop beside the program's own changes.
TEST_F(StationTest, HandEditWhileRunningSurvivesTheStop)
{
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Digi]\nCallsign=QQ1AB\nDupe=9\nDigiFrom 0=QQ2CD\nDigiHrdTime 0=4\n");
    }
    make().load();
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only Dupe differs from the file that was loaded, 9 to 30, as if changed in an editor.
        file.write("[Digi]\nCallsign=QQ1AB\nDupe=30\nDigiFrom 0=QQ2CD\nDigiHrdTime 0=4\n");
    }
    ++ctx.digiFrom[0].DigiHrdTime; // heard once more
    // The save must take each key from the side that changed it. Dupe is still 9 in the program,
    // as loaded, so the file's 30 stays; DigiHrdTime went from 4 to 5 in the program, so that is
    // written.
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));

    EXPECT_EQ(unloads, std::vector<bool>{true});
    const std::string text = storedText();
    EXPECT_NE(text.find("\nDupe=30\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDigiHrdTime 0=5\n"), std::string::npos) << text;
}

// KeepLogDays: the daily logs and the IGate's older than that many days go at the start and on the first check of each new day.
TEST_F(StationTest, OldDailyLogsArePrunedAtStartAndAtMidnight)
{
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Digi]\nKeepLogDays=3\n");
    }
    const QDir data(ctx.dataDir);
    // One file and whether it should be there after load() and after the first check of the next
    // day.
    struct Kept {
        const char* name;
        bool atStart, nextDay;
    };
    // The clock stands at 21 December 2026, noon.
    const Kept files[] = {
        {"21122026.txt", true, true},  {"19122026.txt", true, false}, {"18122026.txt", false, false},
        {"01012020.txt", false, false}, {"22122026.txt", true, true}, // a clock set back: kept
        {"32122026.txt", true, true},   // no such day
        {"1812202.txt", true, true},    {"18122026.txt.bak", true, true}, {"18122026.log", true, true},
        {"LogError.Log", true, true},
        {"19122026-igate.txt", true, false}, {"18122026-igate.txt", false, false}, {"18122026-other.txt", true, true},
    };
    for (const Kept& f : files) {
        QFile file(data.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
    }
    ASSERT_TRUE(data.mkdir("17122026.txt")); // a folder of that name is not a log

    make().load();
    for (const Kept& f : files)
        EXPECT_EQ(data.exists(f.name), f.atStart) << f.name << " at the start";
    EXPECT_TRUE(QFileInfo(data.filePath("17122026.txt")).isDir());

    // 11 x 3600 + 59 x 60 = 43140 s after noon. The check runs again on the same day and must
    // remove nothing more.
    clock.advance(11 * 3600 + 59 * 60); // 23:59, the same day
    station->pruneLogs();
    EXPECT_TRUE(data.exists("19122026.txt")) << "the day is not over";
    // 23:59 plus 120 s is 00:01 on the 22nd, the first check of the new day.
    clock.advance(120);
    station->pruneLogs();
    for (const Kept& f : files)
        EXPECT_EQ(data.exists(f.name), f.nextDay) << f.name << " after midnight";
}

struct EngineWordsCase {
    const char* name;
    // Written in different letter cases in the table, because the setting is matched without
    // regard to case.
    std::string interface;
    std::string connecting; // "@": the engine's port
    // The text of panel 1 after load(), before an attempt has been made.
    std::string notConnected;
};

class EngineWords : public StationTest, public ::testing::WithParamInterface<EngineWordsCase> {};

// The status bar and the headless attempt name the engine Interface chose, not always AGW.
TEST_P(EngineWords, NameTheChosenEngine)
{
    const EngineWordsCase& c = GetParam();
    {
        QFile file(store.fileOf("Kestrin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Digi]\nCallsign=QQ1AB\nIPPort=" + ctx.settings.IPPort + "\nInterface=" + c.interface +
                    "\nSerialDevice=/dev/kestrin-none\n")
                       .c_str());
    }
    make().load();
    EXPECT_EQ(view.panels[1], c.notConnected);
    std::vector<std::string> attempts;
    QObject::connect(station.get(), &Station::connecting, station.get(),
                     [&](const std::string& engine) { attempts.push_back(engine); });
    station->start();
    // No wait is needed: the first attempt is told within start().
    ASSERT_FALSE(attempts.empty());
    // The serial text has no "@", so it stays as it is.
    EXPECT_EQ(attempts[0], replaced(c.connecting, "@", ctx.settings.IPPort));
    station->Unload();
    ASSERT_TRUE(pumpUntil([&] { return !unloads.empty(); }));
}

// AGW is named by its address alone, a KISS link by "the KISS TNC" with its address or its device
// and speed. The file gives no speed, and 9600 baud is expected for it.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineWords,
    ::testing::Values(EngineWordsCase{"Agw", "AGW", "127.0.0.1:@", "Not Connected to the AGWPE"},
                      EngineWordsCase{"KissTcp", "kiss-tcp", "the KISS TNC at 127.0.0.1:@", "Not Connected to KISS TNC"},
                      EngineWordsCase{"KissSerial", "KISS-Serial", "the KISS TNC on /dev/kestrin-none at 9600 baud",
                                      "Not Connected to KISS TNC"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
