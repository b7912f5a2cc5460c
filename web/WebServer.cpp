// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebServer.h"

#include "digipeater/Context.h"
#include "shell/Station.h"
#include "shell/WebPlace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace kestrin {

namespace {

using Status = QHttpServerResponder::StatusCode;

// Gives 32 raw bytes whatever the input's length, so the stored password and a given one become
// digests of the same size, as sameDigest needs.
QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Digests of equal length, compared without an early exit: the time tells nothing of the password.
bool sameDigest(const QByteArray& a, const QByteArray& b)
{
    // Each XOR leaves a bit set where two bytes differ, and the OR keeps it: 0x41 against 0x43
    // gives 2, and no later byte can clear it. The loop runs over a's length and indexes b by it,
    // so b must not be shorter.
    unsigned char differ = 0;
    for (qsizetype n = 0; n < a.size(); ++n)
        differ |= static_cast<unsigned char>(a[n] ^ b[n]);
    return differ == 0;
}

// The first header of that name wins, in any letter case, as HTTP names have none. A missing
// header comes back empty, which authorized() then refuses.
QByteArray header(const QHttpServerRequest& request, QByteArrayView name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

void answer(QHttpServerResponder& responder, Status status, const QByteArray& type, const QByteArray& body,
            const Headers& extra = {})
{
    responder.writeStatusLine(status);
    responder.writeHeaders({{"Content-Type", type},
                            {"Content-Length", QByteArray::number(body.size())},
                            {"Cache-Control", "no-store"}});
    for (const auto& [key, value] : extra)
        responder.writeHeader(key, value);
    responder.writeBody(body);
}

// The newline is added before answer() measures the body, so Content-Length counts it.
void answerText(QHttpServerResponder& responder, Status status, const QByteArray& text, const Headers& extra = {})
{
    answer(responder, status, "text/plain; charset=utf-8", text + "\n", extra);
}

struct StaticFile {
    const char* path;
    const char* type;
    bool chartLibrary; // from the Debian package's folder, else built in
    // A resource path in full when built in, or a bare file name to be joined to
    // options.chartLibrary.
    const char* file;
};
constexpr StaticFile StaticFiles[] = {
    {"/", "text/html; charset=utf-8", false, ":/web/page/index.html"},
    {"/page.js", "text/javascript; charset=utf-8", false, ":/web/page/page.js"},
    {"/page.css", "text/css; charset=utf-8", false, ":/web/page/page.css"},
    {"/dygraph.min.js", "text/javascript; charset=utf-8", true, "dygraph.min.js"},
    {"/dygraph.min.css", "text/css; charset=utf-8", true, "dygraph.min.css"},
};

// What the listener keeps of each connection, owned by its socket.
struct ConnectionGuard : QObject {
    explicit ConnectionGuard(QObject* socket) : QObject(socket) {}
    qint64 received = 0; // bytes of the request not answered yet
    QTimer idle;         // runs out when nothing was written to the connection for idleMs
};

// An answer of the listener's own, before or instead of the server's, and the end of the connection.
void refuse(QTcpSocket& socket, const QByteArray& status, const QByteArray& text)
{
    // The length is one more than the text for the newline at the end: a text of 10 bytes
    // announces 11.
    socket.write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n" +
                 "Content-Length: " + QByteArray::number(text.size() + 1) + "\r\n\r\n" + text + "\n");
    // Closes only after the pending bytes are written, so the client still gets the answer;
    // abort() here would drop it.
    socket.disconnectFromHost();
}

} // namespace

void WebListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Deleting the socket takes its guard and idle timer along, and it is also what brings the
    // connection count down again.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (openConnections >= options.maxConnections) {
        refuse(*socket, "503 Service Unavailable", "Too many connections to the status page are open; try again later.");
        return;
    }
    // Counted only past the limit check, and the matching decrement is connected only here, so a
    // connection answered 503 changes the count neither way.
    ++openConnections;
    connect(socket, &QObject::destroyed, this, [this] { --openConnections; });
    // Before the server's own reading: the bytes of a request are counted, and its answer starts the count again.
    auto* guard = new ConnectionGuard(socket);
    // Qt calls slots in the order they were connected, so this must come before
    // addPendingConnection for the count to see the bytes while they are still unread. With the
    // default limit of 16384, reads of 10000 and then 7000 bytes make 17000 and bring the 431.
    connect(socket, &QTcpSocket::readyRead, guard, [this, socket, guard] {
        guard->received += socket->bytesAvailable();
        if (guard->received > options.maxRequestBytes) {
            socket->readAll(); // left for the server, it would answer it
            refuse(*socket, "431 Request Header Fields Too Large",
                   "The request is longer than the " + QByteArray::number(options.maxRequestBytes) +
                       " bytes the status page reads.");
        }
    });
    guard->idle.setSingleShot(true);
    guard->idle.setInterval(options.idleMs);
    connect(&guard->idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    // Any byte written clears the request count and restarts the idle time. Received bytes do not,
    // so a client that sends its request in slow drips is still cut off after idleMs.
    connect(socket, &QTcpSocket::bytesWritten, guard, [guard] {
        guard->received = 0;
        guard->idle.start();
    });
    guard->idle.start();
    addPendingConnection(socket);
}

// The listener keeps a reference to the options, so it is given the member, not the parameter that
// was moved from. This relies on options being declared before listener in the class.
WebServer::WebServer(Context& ctx, Station& station, WebOptions options)
    : ctx(ctx), station(station), options(std::move(options)), listener(new WebListener(this->options, this)),
      startUtc(ctx.clock.utcSeconds())
{
    connect(&station.frames(), &FrameHandler::reported, this, &WebServer::frameReported);
    connect(&station, &Station::panelChanged, this, &WebServer::linkChanged);
    connect(&station, &Station::connecting, this, [this](const std::string& engine) { link.name = engine; });
    heartbeat.setInterval(this->options.heartbeatMs);
    // A line that starts with a colon is a comment in an event stream, which the browser ignores.
    // Writing it restarts the connection's idle timer, so heartbeatMs has to stay under idleMs.
    connect(&heartbeat, &QTimer::timeout, this, [this] { toFeeds(": still here\n\n"); });
}

std::string WebServer::start()
{
    const WebPlace place = webPlace(ctx.settings);
    if (!place.problem.empty())
        return "HttpAddress=" + ctx.settings.HttpAddress + " " + place.problem;
    // The hash is set only here, before listening, so a password changed in the settings later
    // does not reach authorized() by itself.
    if (!ctx.settings.HttpPassword.empty())
        passwordHash = sha256(QByteArray::fromStdString(ctx.settings.HttpPassword));
    if (!listener->listen(place.address, place.port))
        return listener->errorString().toStdString();
    bind(listener);
    return {};
}

quint16 WebServer::port() const
{
    // The port really bound, which matters when port 0 let the system choose; 0 while not
    // listening.
    return listener->serverPort();
}

void WebServer::frameReported(const FrameReport& report)
{
    if (report.isHeldRepeat())
        ++heldRepeats;
    // No row may come back, and then nothing goes to the feeds, though a held repeat has been
    // counted above. The seq sent as the event's id is the number /api/frames takes as since.
    const FrameRow* row = ring.add(report, ctx.clock.utcSeconds());
    if (row && !feeds.empty())
        toFeeds("id: " + QByteArray::number(static_cast<qulonglong>(row->seq)) + "\ndata: " + frameJson(*row) +
                "\n\n");
}

void WebServer::linkChanged(int panel, const std::string& text)
{
    if (panel == 1)
        link.text = text;
    const bool up = station.bConnected();
    // Only the step from up to down counts: up, down, down, up, down makes 2 outages. The link
    // starts as down, so a first connection that fails is not one.
    if (link.up && !up)
        ++link.outages;
    link.up = up;
}

bool WebServer::authorized(const QHttpServerRequest& request) const
{
    if (passwordHash.isEmpty())
        return true;
    const QByteArray given = header(request, "Authorization");
    if (!given.startsWith("Basic "))
        return false;
    const QByteArray pair = QByteArray::fromBase64(given.mid(6).trimmed());
    // The first colon splits the pair, so a password may hold colons itself: "me:a:b" gives "a:b".
    // Without a colon the request is refused.
    const qsizetype colon = pair.indexOf(':');
    // Any user name: the password alone opens the page.
    return colon >= 0 && sameDigest(sha256(pair.mid(colon + 1)), passwordHash);
}

StationState WebServer::state() const
{
    // Filled by position, so the order must follow StationState's fields. It holds references to
    // live data and is meant to be used at once, not kept.
    return {ctx.settings, ctx.digiFrom, station.statistics(), ring, link, startUtc, ctx.clock.utcSeconds(),
            heldRepeats, ctx.settings.IGateServers.empty() ? nullptr : &station.igate()};
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // Checked before the method and the path, so the static files, /metrics and the live feed all
    // ask for the password too.
    if (!authorized(request)) {
        answerText(responder, Status::Unauthorized, "This station's page asks for its password (HttpPassword).",
                   {{"WWW-Authenticate", "Basic realm=\"Kestrin\", charset=\"UTF-8\""}});
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        answerText(responder, Status::MethodNotAllowed, "The status page is read-only: only GET is answered.",
                   {{"Allow", "GET"}});
        return true;
    }
    const QString path = request.url().path();
    if (path == QLatin1String("/metrics")) {
        answer(responder, Status::Ok, "text/plain; version=0.0.4; charset=utf-8",
               metricsText(state(), residentMemoryBytes()));
    } else if (path == QLatin1String("/api/status")) {
        answer(responder, Status::Ok, "application/json", statusJson(state()));
    } else if (path == QLatin1String("/api/frames")) {
        bool ok = true;
        // An absent or empty since counts as 0. With since=41 the rows after 41 are sent;
        // since=abc clears ok and gets a 400.
        const QString since = request.query().queryItemValue(QStringLiteral("since"));
        const qulonglong after = since.isEmpty() ? 0 : since.toULongLong(&ok);
        if (ok)
            answer(responder, Status::Ok, "application/json", framesJson(ring, after));
        else
            answerText(responder, Status::BadRequest, "since= takes the seq of the last frame read, a number.");
    } else if (path == QLatin1String("/api/chart")) {
        answer(responder, Status::Ok, "application/json", chartJson(station.statistics(), ctx.clock.utcSeconds()));
    } else if (path == QLatin1String("/events")) {
        openFeed(request, socket);
    } else {
        // The path is only compared with the table, and the name opened comes from the table, so a
        // request cannot name a file of its own.
        const auto found = std::ranges::find_if(StaticFiles, [&](const StaticFile& f) { return path == f.path; });
        if (found == std::end(StaticFiles)) {
            missingHandler(request, socket);
            return true;
        }
        QFile file(found->chartLibrary ? options.chartLibrary + QLatin1Char('/') + QLatin1String(found->file)
                                       : QString::fromLatin1(found->file));
        if (file.open(QIODevice::ReadOnly))
            answer(responder, Status::Ok, found->type, file.readAll());
        else
            answerText(responder, Status::NotFound,
                       "The chart library is not installed here: install the package libjs-dygraphs.");
    }
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerText(responder, Status::NotFound,
               "No such page. The station serves /, /metrics, /api/status, /api/frames?since=N and /api/chart.");
}

void WebServer::openFeed(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(Status::Ok);
    // No Content-Length is given, as the body has no end: toFeeds() keeps writing events to the
    // same socket.
    responder.writeHeaders({{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}});
    responder.writeBody(": frames as they are heard\n\n");
    // The QPointer turns null when the socket is deleted, so a closed page needs no sign-off;
    // toFeeds() drops it at the next event or heartbeat.
    feeds.emplace_back(socket);
    heartbeat.start();
}

void WebServer::toFeeds(const QByteArray& event)
{
    // Must come before the loop, which uses each pointer unchecked.
    std::erase_if(feeds, [](const QPointer<QTcpSocket>& feed) { return feed.isNull(); });
    for (const QPointer<QTcpSocket>& feed : feeds)
        feed->write(event);
    // With no feed left the timer rests until openFeed() starts it again.
    if (feeds.empty())
        heartbeat.stop();
}

} // namespace kestrin
