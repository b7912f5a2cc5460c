// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser: Debian's chromium, headless, driven over its
// DevTools protocol, against a station that hears the demo traffic from a fake engine.
#include "WebFixture.h"

#include "stats/StatsTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QWebSocket>

#include <sstream>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// A headless chromium showing one page, and what its scripts evaluate there.
class Browser {
public:
    // Returns without waiting for chromium; attach() does the waiting. Debugging port 0 lets
    // chromium pick a free port, which it writes into its profile folder, so a private profile
    // also keeps parallel runs apart.
    explicit Browser(const QString& url)
    {
        process.start(QStringLiteral("chromium"),
                      {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--remote-allow-origins=*"),
                       QStringLiteral("--user-data-dir=") + profile.path(),
                       url});
    }
    ~Browser()
    {
        // Waits for the process to end, so that it no longer writes to the profile folder when
        // that is removed.
        process.kill();
        process.waitForFinished();
    }

    // The page's debugging socket, once chromium has opened it.
    bool attach()
    {
        QFile active(QDir(profile.path()).filePath(QStringLiteral("DevToolsActivePort")));
        // The file can exist before its content is written, hence the check on its size.
        if (!pumpUntil([&] { return active.exists() && active.size() > 0; }, 30000) || !active.open(QIODevice::ReadOnly))
            return false;
        const QByteArray port = active.readLine().trimmed();
        QJsonArray targets;
        // The port can answer before the page is listed, so the list is asked for again, on a new
        // connection each round, until a page target appears.
        pumpUntil([&] {
            QTcpSocket list;
            list.connectToHost(QStringLiteral("127.0.0.1"), port.toUShort());
            list.write("GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n"); // the socket URLs name it
            QByteArray got;
            pumpUntil([&] {
                got += list.readAll();
                // The server may keep the connection open after answering, so a complete response
                // ends the wait as well as a disconnect.
                return complete(got) || list.state() == QAbstractSocket::UnconnectedState;
            }, 5000);
            // An answer that is not valid JSON gives an empty array, which simply leads to another
            // round.
            targets = QJsonDocument::fromJson(QByteArray::fromStdString(parsed(got).body)).array();
            return std::ranges::any_of(targets, [](const QJsonValue& t) { return t.toObject().value(u"type").toString() == u"page"; });
        }, 30000);
        const auto page = std::ranges::find_if(
            targets, [](const QJsonValue& t) { return t.toObject().value(u"type").toString() == u"page"; });
        if (page == targets.end())
            return false;
        socket.open(QUrl((*page).toObject().value(u"webSocketDebuggerUrl").toString()));
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { answers.push_back(QJsonDocument::fromJson(text.toUtf8()).object()); });
        const bool open = pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
        if (!open)
            ADD_FAILURE() << socket.errorString().toStdString();
        return open;
    }

    // The value of a script's expression; a promise is awaited.
    QJsonValue evaluate(const QString& expression)
    {
        // Each request gets its own id, so a late answer to an earlier expression that timed out
        // is not taken for this one.
        const int id = ++lastId;
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id},
                                      {"method", "Runtime.evaluate"},
                                      {"params", QJsonObject{{"expression", expression},
                                                             {"returnByValue", true},
                                                             {"awaitPromise", true}}}})
                .toJson(QJsonDocument::Compact)));
        // Stays null if no answer comes in time; toInteger() then gives 0 and toString() an empty
        // string, so a polling caller just sees a condition not yet met.
        QJsonValue value;
        pumpUntil([&] {
            const auto found = std::ranges::find_if(answers, [&](const QJsonObject& a) { return a.value(u"id") == id; });
            if (found == answers.end())
                return false;
            // The outer result is the protocol's reply, the inner one describes the script's
            // value; an expression that yields undefined has no value there.
            value = found->value(u"result").toObject().value(u"result").toObject().value(u"value");
            return true;
        });
        return value;
    }

private:
    // Declared before the process so that it is destroyed after it.
    QTemporaryDir profile;
    QProcess process;
    QWebSocket socket;
    std::vector<QJsonObject> answers;
    int lastId = 0;
};

// Loads the demo traffic, one frame a line, and plays it in slices, so that a test can open the
// page between two of them.
class BrowserTest : public WebFixture {
protected:
    BrowserTest()
    {
        ctx.settings.SubAlias = "QQ0DG-1";
        ctx.settings.Log = true;
        chartLibrary = WebOptions{}.chartLibrary; // the Debian package's
        QFile traffic(QStringLiteral(KESTRIN_DEMO_TRAFFIC));
        // An EXPECT because gtest's ASSERT macros cannot be used in a constructor; without the
        // file, lines stays empty.
        EXPECT_TRUE(traffic.open(QIODevice::ReadOnly));
        for (const QByteArray& line : traffic.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                lines.push_back(line.trimmed().toStdString());
    }

    // The lines from first to last heard, each reported before the next is sent.
    void playLines(size_t first, size_t last)
    {
        // The range is half open: last itself is not played.
        for (size_t n = first; n < last; ++n) {
            // Taken before the frame is sent, so that its report cannot be missed.
            const size_t before = reports;
            hear(lines[n]);
            ASSERT_TRUE(pumpUntil([&] { return reports > before; })) << lines[n];
        }
    }

    // The number of rows the station serves at this moment, which the page's table is measured
    // against.
    qsizetype ringRows() { return json("/api/frames")["frames"].toArray().size(); }

    std::vector<std::string> lines;
    // Raised only by the connection the test makes to the handler's reported signal; playLines()
    // would time out without it.
    size_t reports = 0;
};

// Plays half the traffic before the page opens and half while it is open, then compares the page's
// totals with those computed from the logs.
TEST_F(BrowserTest, TheTableGainsRowsWhilePlayedAndTheChartHoldsTheStatsCounts)
{
    // Any result but 0 skips the test, including the negative one QProcess gives when the program
    // cannot be started.
    if (QProcess::execute(QStringLiteral("chromium"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "chromium is not installed";
    serve();
    // Connected before the engine is, so that the count covers every report from the first frame
    // on.
    QObject::connect(&station->frames(), &FrameHandler::reported, station.get(), [this] { ++reports; });
    connectEngine();
    // With an odd number of lines the second half is the longer: 7 lines split into 3 and 4.
    const size_t half = lines.size() / 2;
    playLines(0, half);

    Browser browser(QStringLiteral("http://127.0.0.1:%1/").arg(web->port()));
    ASSERT_TRUE(browser.attach());
    const QString rows = QStringLiteral("document.querySelectorAll('#frames tbody tr').length");
    const qsizetype before = ringRows();
    // Both must hold in the same round: the table has the served number of rows and the live
    // element carries no class.
    ASSERT_TRUE(pumpUntil([&] {
        return browser.evaluate(rows).toInteger() == before &&
               browser.evaluate(QStringLiteral("document.getElementById('live').className")).toString().isEmpty();
    }));

    // The rest is played while the page is open: it gains their rows without a reload.
    browser.evaluate(QStringLiteral("window.notReloaded = true"));
    playLines(half, lines.size());
    const qsizetype after = ringRows();
    // If the served count had not grown, the wait below would succeed at once and prove nothing
    // about live updates.
    ASSERT_GT(after, before);
    EXPECT_TRUE(pumpUntil([&] { return browser.evaluate(rows).toInteger() == after; }))
        << browser.evaluate(rows).toInteger() << " rows of " << after;
    // A reload would have discarded the property set on window, and the missing value would read
    // as false.
    EXPECT_TRUE(browser.evaluate(QStringLiteral("window.notReloaded")).toBool());
    // The first row must show the last line played, so the newest is on top. The text sought is
    // what follows the first colon: "A>B:hello" gives "hello".
    EXPECT_NE(browser.evaluate(QStringLiteral("document.querySelector('#frames tbody tr').textContent"))
                  .toString()
                  .indexOf(QString::fromStdString(lines.back().substr(lines.back().find(':') + 1))),
              -1);

    // The chart, read again, holds --stats' counts from the daily logs.
    const QJsonObject shown =
        browser.evaluate(QStringLiteral("refresh().then(() => Object.assign({}, document.getElementById('totals').dataset))"))
            .toObject();
    std::ostringstream out, err;
    ASSERT_TRUE(runStats(ctx.dataDir, storeDir.path(), ctx.clock.now(), out, err)) << err.str();
    const auto stats =
        QRegularExpression(QStringLiteral("Total: heard (\\d+), repeated (\\d+)")).match(QString::fromStdString(out.str()));
    ASSERT_TRUE(stats.hasMatch()) << out.str();
    // Rules out a match of zeros on both sides.
    EXPECT_GT(stats.captured(1).toInt(), 0);
    EXPECT_EQ(shown["heard"].toString(), stats.captured(1)) << out.str();
    EXPECT_EQ(shown["repeated"].toString(), stats.captured(2)) << out.str();
    // The logs' summary is matched for two numbers only, so the third is derived: 40 heard and 25
    // repeated leave 15.
    EXPECT_EQ(shown["notRepeated"].toString().toInt(), stats.captured(1).toInt() - stats.captured(2).toInt());
    // The equal totals do not show that the chart was drawn, so the library and the chart object
    // are checked too; the double negation turns the object into a boolean.
    EXPECT_TRUE(browser.evaluate(QStringLiteral("typeof Dygraph === 'function' && !!counts")).toBool());
}

} // namespace
