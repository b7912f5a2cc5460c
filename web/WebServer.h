// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/FrameRing.h"
#include "web/WebPages.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <string>
#include <vector>

class QTcpSocket;

namespace kestrin {

struct Context;
class Station;

struct WebOptions {
    int idleMs = 30000;      // a connection the server has written nothing to for this long is closed
    int heartbeatMs = 15000; // the live feed's keep-alive, under idleMs
    int maxConnections = 64; // past these, a new connection is answered 503 and closed
    qint64 maxRequestBytes = 16 * 1024; // a request longer is answered 431 and closed: nothing here takes a body
    QString chartLibrary = QStringLiteral("/usr/share/javascript/dygraphs"); // libjs-dygraphs
};

// Accepts the page's connections, so that neither a client that never finishes
// its request nor a crowd of them left open can hold the station's sockets.
class WebListener final : public QTcpServer {
    Q_OBJECT
public:
    WebListener(const WebOptions& options, QObject* parent) : QTcpServer(parent), options(options) {}
    int open() const { return openConnections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const WebOptions& options;
    int openConnections = 0;
};

// The status page, /metrics and the JSON API, read-only, at HttpAddress:HttpPort.
class WebServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    WebServer(Context& ctx, Station& station, WebOptions options = {});

    // Listens where the settings say; the reason when it cannot, empty when it listens.
    std::string start();
    quint16 port() const;
    // Connections open, and of them the pages holding the live feed.
    int connections() const { return listener->open(); }
    size_t liveFeeds() const { return feeds.size(); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void frameReported(const FrameReport& report);
    void linkChanged(int panel, const std::string& text);
    bool authorized(const QHttpServerRequest& request) const;
    void openFeed(const QHttpServerRequest& request, QTcpSocket* socket);
    void toFeeds(const QByteArray& event);
    StationState state() const;

    Context& ctx;
    Station& station;
    const WebOptions options;
    WebListener* listener;
    FrameRing ring;
    LinkState link;
    uint64_t heldRepeats = 0;
    int64_t startUtc;
    QByteArray passwordHash; // empty: no password asked
    std::vector<QPointer<QTcpSocket>> feeds;
    QTimer heartbeat;
};

} // namespace kestrin
