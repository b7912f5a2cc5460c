// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>

#include <algorithm>
#include <memory>

#include <sys/resource.h>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Checks the web server from outside, over real sockets: its routes and errors, the password, the
// frame list, the counts in /api/status and /metrics, the live feed, and its behaviour under slow,
// oversized or crowded clients. A test sets ctx or WebOptions, calls serve(), and connects the
// engine only when frames have to flow. Frames played into the fake engine come back as JSON rows,
// metrics lines or events, and the tests compare those with what was sent. Sequence numbers start
// at 1 while the played texts start at "frame 0", so seq 2 carries "frame 1".
class WebServerTest : public WebFixture {};

struct Route {
    const char* request;
    int status;
    const char* type; // a part of the Content-Type, or of the body
};

TEST_F(WebServerTest, EachPathGetsItsAnswerAndAnyOtherAClearError)
{
    serve();
    // The cases past the plain pages: a since= that is no number is a 400, a path climbing out
    // with ../ is an unknown page like any other, and a method that would write is a 405 even on a
    // path that exists. The style sheet is a 404 with an install hint because the fixture writes
    // only the script into the chart directory.
    const Route routes[] = {
        {"GET / HTTP/1.1", 200, "text/html"},
        {"GET /page.js HTTP/1.1", 200, "text/javascript"},
        {"GET /dygraph.min.js HTTP/1.1", 200, "var Dygraph;"},
        {"GET /metrics HTTP/1.1", 200, "version=0.0.4"},
        {"GET /api/status HTTP/1.1", 200, "application/json"},
        {"GET /api/frames?since=0 HTTP/1.1", 200, "application/json"},
        {"GET /api/chart HTTP/1.1", 200, "application/json"},
        {"GET /api/frames?since=soon HTTP/1.1", 400, "since= takes"},
        {"GET /nope HTTP/1.1", 404, "No such page. The station serves /,"},
        {"GET /../../etc/passwd HTTP/1.1", 404, "No such page"},
        {"GET /dygraph.min.css HTTP/1.1", 404, "install the package libjs-dygraphs"},
        {"POST /metrics HTTP/1.1", 405, "read-only"},
        {"DELETE / HTTP/1.1", 405, "read-only"},
    };
    for (const Route& route : routes) {
        // One form of request serves every method; the zero length says that no body follows, for
        // POST as well.
        const Reply reply = request(QByteArray(route.request) + "\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(reply.status, route.status) << route.request;
        EXPECT_NE((reply.headers + reply.body).find(route.type), std::string::npos)
            << route.request << "\n" << reply.headers << reply.body;
    }
}

TEST_F(WebServerTest, APasswordIsAskedOfEveryPathAndOnlyTheRightOneOpens)
{
    ctx.settings.HttpPassword = "hill top";
    serve();
    // Basic credentials are the base64 of "user:password", so a pair without a colon has no
    // password part to compare.
    const auto basic = [](const std::string& pair) {
        return "Authorization: Basic " + QByteArray::fromStdString(pair).toBase64().toStdString() + "\r\n";
    };
    // The wrong passwords miss by one character, one too short and one too long, so a comparison
    // of only a common prefix would fail here.
    struct Case {
        const char* path;
        std::string header;
        int status;
    } cases[] = {
        {"/", "", 401},
        {"/metrics", "", 401},
        {"/events", "", 401},
        {"/metrics", basic("admin:hill to"), 401},
        {"/metrics", basic("admin:hill top!"), 401},
        {"/metrics", basic("hill top"), 401}, // no user part
        {"/metrics", "Authorization: Bearer hill top\r\n", 401},
        {"/metrics", basic("admin:hill top"), 200},
        {"/api/status", basic(":hill top"), 200}, // any user name
    };
    for (const Case& c : cases) {
        const Reply reply = get(c.path, c.header);
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.header;
        if (c.status == 401) {
            EXPECT_NE(reply.headers.find("WWW-Authenticate: Basic realm=\"Kestrin\""), std::string::npos);
        }
        // The password must not come back in an answer, accepted or refused; "hill" is shared by
        // the right password and the wrong tries.
        EXPECT_EQ((reply.headers + reply.body).find("hill"), std::string::npos);
    }
    // The refused tries must not leave the password in the error log either.
    EXPECT_EQ(errorLogText().find("hill"), std::string::npos);
}

TEST_F(WebServerTest, FramesAreListedAfterTheSeqAskedAndTheRingKeepsTheLastHundred)
{
    serve();
    connectEngine();
    play(3);
    // Three frames have seq 1 to 3, and since= excludes the number it names, so since=1 leaves seq
    // 2 and 3.
    QJsonObject frames = json("/api/frames?since=1");
    EXPECT_EQ(frames["last"].toInt(), 3);
    ASSERT_EQ(frames["frames"].toArray().size(), 2);
    const QJsonObject second = frames["frames"].toArray()[0].toObject();
    EXPECT_EQ(second["seq"].toInt(), 2);
    EXPECT_NE(second["heard"].toString().indexOf(QStringLiteral("frame 1")), -1) << second["heard"].toString().toStdString();
    EXPECT_TRUE(second["repeated"].toBool());
    // The frame was sent with WIDE2-2; one hop used leaves WIDE2-1 in what was repeated.
    EXPECT_NE(second["done"].toString().indexOf(QStringLiteral("QQ2CD>APRS,WIDE2-1")), -1)
        << second["done"].toString().toStdString();

    // Numbering goes on from "frame 3". With the three before, the ring has now been given three
    // more frames than it holds.
    play(FrameRing::Capacity, 3);
    frames = json("/api/frames");
    ASSERT_EQ(frames["frames"].toArray().size(), static_cast<qsizetype>(FrameRing::Capacity));
    // Seq 1 to 3 have been pushed out, so the oldest row left is 4 and the newest 103; since=103
    // then finds nothing newer.
    EXPECT_EQ(frames["frames"].toArray()[0].toObject()["seq"].toInt(), 4);
    EXPECT_EQ(json("/api/frames?since=103")["frames"].toArray().size(), 0);
}

// A frame two routes take is one row, with the further route's outcome beside the heard port's.
TEST_F(WebServerTest, AFrameTakenByTwoRoutesListsEachOutcome)
{
    // The NUL is added by hand, since a std::string made from a literal stops before the literal's
    // own terminator.
    engine.portInfo = std::string("3;Port1 a;Port2 b;Port3 c;") + '\0';
    // All three routes start at port 1, where the frame is heard. The outcome of 1>1 belongs to
    // the row itself; the other two go into its "routes" array.
    ctx.settings.Routes[0] = "1>1";
    ctx.settings.Routes[1] = "1>2 t/w"; // the frame is no weather report
    ctx.settings.Routes[2] = "1>3";
    serve();
    connectEngine();
    play(1);
    const QJsonObject frame = json("/api/frames")["frames"].toArray()[0].toObject();
    EXPECT_TRUE(frame["repeated"].toBool());
    EXPECT_NE(frame["done"].toString().indexOf(QStringLiteral("QQ2CD>APRS,WIDE2-1")), -1);
    const QJsonArray routes = frame["routes"].toArray();
    // Two entries for three routes, because the heard port's own outcome is not repeated here.
    ASSERT_EQ(routes.size(), 2);
    const QJsonObject filtered = routes[0].toObject(), taken = routes[1].toObject();
    EXPECT_EQ(taken["port"].toInt(), 3);
    // The number in the text is the index in ctx.settings.Routes, counted from 0.
    EXPECT_TRUE(taken["route"].toString().endsWith(QStringLiteral(" Route 2=1>3"))) << taken["route"].toString().toStdString();
    EXPECT_TRUE(taken["repeated"].toBool());
    EXPECT_NE(taken["done"].toString().indexOf(QStringLiteral("QQ2CD>APRS,WIDE2-1")), -1);
    EXPECT_EQ(filtered["port"].toInt(), 2);
    // A route whose filter refuses the frame is still listed, with its reason, rather than left
    // out.
    EXPECT_FALSE(filtered["repeated"].toBool());
    EXPECT_NE(filtered["done"].toString().indexOf(QStringLiteral("Ignored - Filter")), -1)
        << filtered["done"].toString().toStdString();
}

TEST_F(WebServerTest, StatusAndMetricsTellTheStationsOwnCounts)
{
    ctx.digiFrom[0].DigiFrom = "QQ3EF";
    ctx.digiFrom[0].bDigiFrom = true;
    ctx.digiFrom[0].DigiHrdTime = 7;
    serve();
    connectEngine();
    play(4);
    // Sent directly because play() always adds a path. The wait is for 5, the four repeated frames
    // and this one.
    engine.send(rawUiFrame("QQ2CD", "APRS", "no path")); // not repeated
    ASSERT_TRUE(pumpUntil([&] { return heard() == 5; }));

    const QJsonObject status = json("/api/status");
    EXPECT_EQ(status["callsign"].toString(), QStringLiteral("QQ1AB"));
    EXPECT_TRUE(status["digipeater"].toBool());
    const QJsonObject link = status["links"].toArray()[0].toObject();
    EXPECT_TRUE(link["up"].toBool());
    EXPECT_EQ(link["name"].toString().toStdString(), "127.0.0.1:" + std::to_string(engine.port()));
    EXPECT_EQ(status["digiStations"].toArray()[0].toObject()["call"].toString(), QStringLiteral("QQ3EF"));
    // All five frames came from QQ2CD, so one source holds the whole count.
    EXPECT_EQ(status["topSources"].toArray()[0].toObject()["frames"].toInt(), 5);
    EXPECT_EQ(status["sinceStart"].toObject()["heard"].toInt(), 5);
    EXPECT_FALSE(status.contains(QStringLiteral("igate"))); // no server named

    // The metrics below expect the link down with one outage, so the station must have noticed the
    // close before they are read.
    engine.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return !station->bConnected(); }));

    const Tally& t = station->statistics().running();
    // The pathless frame is the only one refused. The expected line below takes the first reason,
    // so this has to stop the test if there is none.
    ASSERT_EQ(t.reasons.size(), 1u);
    const std::string linkLabel = "{link=\"127.0.0.1:" + std::to_string(engine.port()) + "\"}";
    QStringList expected{
        "kestrin_frames_heard_total=" + QString::number(t.heard),
        "kestrin_frames_repeated_total=" + QString::number(t.repeated),
        QString::fromStdString("kestrin_frames_not_repeated_total{reason=\"" + t.reasons.begin()->first + "\"}=1"),
        "kestrin_airtime_seconds_total{direction=\"heard\"}=" + QString::number(t.heardMs / 1000, 'g', 15),
        QString::fromStdString("kestrin_link_up" + linkLabel + "=0"),
        QString::fromStdString("kestrin_link_outages_total" + linkLabel + "=1"),
        "kestrin_held_repeats_total=0",
        "kestrin_digipeater_enabled=1",
    };
    // The expected lines are built from the station's own tally, so these two checks tie that
    // tally to the frames really sent: four with a path, one without.
    EXPECT_EQ(t.heard, 5);
    EXPECT_EQ(t.repeated, 4);
    const Reply metrics = get("/metrics");
    ASSERT_EQ(metrics.status, 200);
    // The leading newline asks for a line that starts with the name, which a HELP or TYPE comment
    // does not.
    EXPECT_NE(metrics.body.find("\nprocess_resident_memory_bytes "), std::string::npos);

    // The metrics text goes to an outside script on its standard input, with the expected lines as
    // arguments; exit code 0 means it agreed. Merged channels bring its error output into the
    // failure message.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(KESTRIN_DEBIAN_PYTHON), QStringList{QStringLiteral(KESTRIN_METRICS_CHECK)} + expected);
    ASSERT_TRUE(check.waitForStarted());
    check.write(QByteArray::fromStdString(metrics.body));
    // Gives the script its end of input; one that reads to the end would otherwise wait until
    // waitForFinished() gives up.
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished());
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString() << metrics.body;
}

// With a server named, the IGate's state and counts are on the page and in /metrics.
TEST_F(WebServerTest, TheIGateIsToldOnceItNamesAServer)
{
    ctx.settings.IGateServers = "127.0.0.1:1";
    serve();
    // Nothing has been gated yet, but the counters must already be there with the value 0.
    const QJsonObject igate = json("/api/status")["igate"].toObject();
    EXPECT_TRUE(igate.contains(QStringLiteral("state")));
    EXPECT_EQ(igate["gatedUp"].toInt(), 0);
    EXPECT_EQ(igate["gatedDown"].toInt(), 0);
    const Reply metrics = get("/metrics");
    // The newlines at both ends pin the whole line, so a value such as 01 or 0.5 would not match.
    EXPECT_NE(metrics.body.find("\nkestrin_igate_gated_total{direction=\"up\"} 0\n"), std::string::npos) << metrics.body;
    EXPECT_NE(metrics.body.find("\nkestrin_igate_gated_total{direction=\"down\"} 0\n"), std::string::npos);
}

TEST_F(WebServerTest, AnOpenPageHearsEachFrameAsItIsReported)
{
    serve();
    connectEngine();
    // The feed is read from a socket of its own, since request() waits for a complete answer or a
    // close and an open feed gives neither.
    const auto feed = open();
    feed->write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Nothing is played until the server counts the feed; otherwise the frames could be reported
    // before it is listening.
    ASSERT_TRUE(pumpUntil([&] { return web->liveFeeds() == 1; }));
    play(2);
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += feed->readAll();
        return got.contains("id: 2\n");
    })) << got.toStdString();
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(got.contains("Content-Type: text/event-stream"));
    EXPECT_TRUE(got.contains("id: 1\ndata: {"));
    EXPECT_TRUE(got.contains("frame 1"));

    feed->abort();
    play(1, 2); // the closed page is let go
    EXPECT_EQ(web->liveFeeds(), 0u);
}

TEST_F(WebServerTest, BadClientsGetAClearErrorAndTheServerGoesOn)
{
    // The limits are small so that each is reached within milliseconds. The heartbeat has to stay
    // shorter than the idle time for the feed check at the end.
    WebOptions options;
    options.idleMs = 50;
    options.heartbeatMs = 20;
    options.maxConnections = 5;
    options.maxRequestBytes = 4096;
    serve(options);

    // One header of 100000 bytes is far past the limit of 4096, and the error must name that
    // limit.
    const Reply huge = get("/", "X-Big: " + std::string(100000, 'a') + "\r\n");
    EXPECT_EQ(huge.status, 431);
    EXPECT_NE(huge.body.find("longer than the 4096 bytes"), std::string::npos) << huge.body;

    // One that never ends its request is let go.
    const auto slow = open();
    // The blank line never comes, so the request stays unfinished and the idle time of 50 ms ends
    // it.
    slow->write("GET / HTTP/1.1\r\nHo");
    EXPECT_TRUE(pumpUntil([&] { return slow->state() == QAbstractSocket::UnconnectedState; }));

    // Past the limit, a connection is told why it is closed.
    std::vector<std::unique_ptr<QTcpSocket>> left;
    // Five silent connections fill the limit, so the sixth, made by get(), is the one refused.
    for (int n = 0; n < options.maxConnections; ++n)
        left.push_back(open());
    const Reply crowded = get("/metrics");
    EXPECT_EQ(crowded.status, 503);
    EXPECT_NE(crowded.body.find("Too many connections"), std::string::npos);
    // Those left open are closed in time, and the page answers again.
    EXPECT_TRUE(pumpUntil([&] {
        return std::ranges::all_of(left, [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    EXPECT_EQ(get("/metrics").status, 200);

    // The live feed's keep-alive holds it open past the idle time.
    const auto feed = open();
    feed->write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += feed->readAll();
        // Five heartbeats 20 ms apart take about 100 ms, twice the idle time, so a feed still
        // connected after them was not closed as idle.
        return got.count(": still here") >= 5;
    }));
    EXPECT_EQ(feed->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebServerTest, AThousandConnectionsOpenedAndLeftDoNotStopThePage)
{
    // Both ends of each in this one process.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // A thousand connections need 2000 descriptors here, and 2200 leaves some for the rest. The
    // soft limit is raised as far as the hard one allows and never lowered: 1024 with a hard limit
    // of 4096 becomes 2200.
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 2200));
    setrlimit(RLIMIT_NOFILE, &files);
    WebOptions options;
    options.idleMs = 200;
    options.maxConnections = 1000;
    serve(options);
    std::vector<std::unique_ptr<QTcpSocket>> left;
    // Unlike open(), this does not wait for each connection, so the attempts pile up on the server
    // together.
    for (int n = 0; n < 1000; ++n) {
        left.push_back(std::make_unique<QTcpSocket>());
        left.back()->connectToHost(QStringLiteral("127.0.0.1"), web->port());
    }
    // A failed attempt counts as settled too; only sockets still connecting hold this up, for at
    // most a minute.
    ASSERT_TRUE(pumpUntil([&] {
        return std::ranges::none_of(left, [](const auto& s) { return s->state() == QAbstractSocket::ConnectingState; });
    }, 60000));
    // Those the system let past the listen queue are never seen by the server, and stay open.
    ASSERT_TRUE(pumpUntil([&] { return web->connections() == 0; }, 60000));
    // The client ends in `left` still exist at this point, so the page answers without waiting for
    // them to be destroyed.
    EXPECT_EQ(get("/api/status").status, 200);
}

} // namespace
