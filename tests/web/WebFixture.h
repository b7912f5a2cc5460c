// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeEngine.h"
#include "support/Fakes.h"

#include "config/SettingsStore.h"
#include "shell/Station.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace kestrin::test {

// Runs a Station against a FakeEngine and serves its page on loopback, so a test can send raw
// frames in at one end and read HTTP answers at the other. A test changes ctx first, then calls
// serve(), which builds the station and the server, and then connectEngine() if it needs the
// engine link, which play() relies on to see its frames counted. Waits go through pumpUntil rather
// than a blocking socket call. Unreached is a timeout in milliseconds, ten minutes, meant to
// outlast a test.
constexpr int Unreached = 600000;

struct Reply {
    int status = 0; // 0: no answer before the connection closed
    std::string headers, body;
};

// The answer's status line, headers and a Content-Length body, or what came before the close.
inline Reply parsed(const QByteArray& bytes)
{
    Reply reply;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || !bytes.startsWith("HTTP/1.1 "))
        return reply;
    // "HTTP/1.1 " is nine bytes, so the three status digits start at index 9; anything that is no
    // number gives 0, the same as no answer.
    reply.status = bytes.mid(9, 3).toInt();
    reply.headers = bytes.left(end).toStdString();
    reply.body = bytes.mid(end + 4).toStdString();
    return reply;
}

// True once the head and the declared number of body bytes are in. An answer without
// Content-Length is never complete, so request() then reads until the close.
inline bool complete(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = bytes.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    // The name with its colon is 15 characters. With the head ending at 100 and "content-length:
    // 12", the body starts at 104 and 116 bytes complete the answer.
    return at >= 0 && bytes.size() - end - 4 >= head.mid(at + 15).split('\r').front().trimmed().toLongLong();
}

// A station over a fake engine, its page served on a free loopback port.
class WebFixture : public ::testing::Test, public ContextFixture {
protected:
    WebFixture()
    {
        DigiSettings& s = ctx.settings;
        s.Callsign = "QQ1AB";
        s.SubAlias = "QQ1AB-1";
        s.Enabled = true;
        s.EnableWide = true;
        s.Dupe = 9;
        s.Buffer = 500;
        s.DigiTxInterval = 10;
        s.IPAddress = "127.0.0.1";
        s.IPPort = std::to_string(engine.port());
        s.HttpAddress = "127.0.0.1";
        s.HttpPort = "0"; // a free port
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = true;
        QFile library(chartDir.filePath(QStringLiteral("dygraph.min.js")));
        library.open(QIODevice::WriteOnly);
        library.write("var Dygraph;");
    }

    // Settings in ctx belong before this call. It does not start the station, and it replaces any
    // chartLibrary in the options with the fixture's directory.
    WebServer& serve(WebOptions options = {})
    {
        StationOptions timing;
        timing.connectTimeoutMs = Unreached;
        timing.answerWaitMs = Unreached;
        station = std::make_unique<Station>(ctx, store, messages, timing);
        options.chartLibrary = chartLibrary;
        web = std::make_unique<WebServer>(ctx, *station, options);
        EXPECT_EQ(web->start(), "");
        return *web;
    }

    void connectEngine()
    {
        station->start();
        ASSERT_TRUE(pumpUntil([&] { return engine.kinds(1).find('k') != std::string::npos; }));
    }

    // Frames from QQ2CD, numbered from `first`, each heard once the station has reported it.
    void play(int count, int first = 0)
    {
        // Counting from the current total lets a test call play() again; first = 3 and count = 2
        // send "frame 3" and "frame 4".
        const uint64_t before = heard();
        for (int n = first; n < first + count; ++n)
            engine.send(rawUiFrame("QQ2CD", "APRS", "frame " + std::to_string(n), 0, {"WIDE2-2"}));
        ASSERT_TRUE(pumpUntil([&] { return heard() == before + static_cast<uint64_t>(count); }));
    }
    uint64_t heard() const { return static_cast<uint64_t>(station->statistics().running().heard); }

    std::unique_ptr<QTcpSocket> open()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), web->port());
        EXPECT_TRUE(pumpUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }

    Reply request(const QByteArray& bytes)
    {
        const auto socket = open();
        socket->write(bytes);
        QByteArray got;
        pumpUntil([&] {
            got += socket->readAll();
            return complete(got) || socket->state() == QAbstractSocket::UnconnectedState;
        });
        return parsed(got + socket->readAll());
    }

    // Each header in `extra` needs its own CRLF, since the blank line that ends the head follows
    // directly.
    Reply get(const std::string& path, const std::string& extra = "")
    {
        return request(QByteArray::fromStdString("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n"));
    }

    QJsonObject json(const std::string& path)
    {
        const Reply reply = get(path);
        EXPECT_EQ(reply.status, 200) << path;
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    }

    // A line of demo/traffic.txt, FROM>TO,VIA...:INFO, as the engine hears it.
    void hear(const std::string& line)
    {
        // The first colon ends the head, so later ones stay in the text: "QQ2CD>APRS,WIDE2-2:a:b"
        // gives APRS, the path WIDE2-2 and "a:b".
        const size_t colon = line.find(':');
        const std::string head = line.substr(0, colon);
        const size_t gt = head.find('>');
        std::vector<std::string> path;
        for (const QString& part : QString::fromStdString(head.substr(gt + 1)).split(u','))
            path.push_back(part.toStdString());
        const std::string to = path.front();
        path.erase(path.begin());
        engine.send(rawUiFrame(head.substr(0, gt), to, line.substr(colon + 1), 0, path));
    }

    // Members go in reverse order: web before the station it was built on, and the station before
    // the messages, store and engine.
    FakeEngine engine;
    QTemporaryDir storeDir;
    QTemporaryDir chartDir;
    QString chartLibrary = chartDir.path(); // a stand-in
    SettingsStore store{storeDir.path()};
    RecordingMessages messages;
    std::unique_ptr<Station> station;
    std::unique_ptr<WebServer> web;
};

} // namespace kestrin::test
