// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTimer>

namespace kestrin::test {

namespace {

// Plays the engine's side of an AGW connection for tests. The free functions lay out frame bytes;
// the class serves one client at a time, with accept() wiring its readyRead to read(), which cuts
// whole frames from the shared buffer, records them, and lets onFrame run before any automatic
// answer. Everything runs on the event loop, so a test has to pump it, as with pumpUntil(), for
// frames to arrive. stop() and listen() pass the port to and from the held socket.
constexpr size_t HeaderSize = 36;

// Gives seven bytes: six call characters, each shifted left by one, then the SSID byte. The SSID
// must be 0 to 15, or its bits run into the flags beside it.
std::string addressField(std::string address, bool last)
{
    const bool repeated = address.ends_with('*'); // a via digipeater that has repeated the frame
    if (repeated)
        address.pop_back();
    std::string call = address;
    int ssid = 0;
    if (const auto dash = address.find('-'); dash != std::string::npos) {
        call = address.substr(0, dash);
        ssid = std::stoi(address.substr(dash + 1));
    }
    call.resize(6, ' ');
    std::string field;
    for (char c : call)
        field += static_cast<char>(static_cast<unsigned char>(c) << 1);
    // For "WIDE1-1*" as the last address: 0x80 | 0x60 | 2 | 1 = 0xE3.
    field += static_cast<char>((repeated ? 0x80 : 0) | 0x60 | (ssid << 1) | (last ? 1 : 0));
    return field;
}

} // namespace

std::string agwFrame(char kind, const std::string& data, int port, const std::string& callFrom,
                     const std::string& callTo)
{
    std::string header(HeaderSize, '\0');
    header[0] = static_cast<char>(port);
    header[4] = kind;
    // Replacing as many bytes as the call is long keeps the header at 36; a call of up to ten
    // characters stays within its own field, and the zeros left behind it end it.
    header.replace(8, callFrom.size(), callFrom);
    header.replace(18, callTo.size(), callTo);
    // Low byte first: 300 bytes of data give 44 and 1. Only two bytes are filled, so data must
    // stay below 65536 bytes.
    header[28] = static_cast<char>(data.size() & 0xFF);
    header[29] = static_cast<char>((data.size() >> 8) & 0xFF);
    return header + data;
}

std::string rawUiFrame(const std::string& from, const std::string& to, const std::string& info, int port,
                       const std::vector<std::string>& via)
{
    // The end-of-address flag belongs on the sender only when no via address follows.
    std::string data = std::string(1, static_cast<char>(port)) + addressField(to, false) +
                       addressField(from, via.empty());
    for (size_t i = 0; i < via.size(); ++i)
        data += addressField(via[i], i + 1 == via.size());
    data += "\x03\xF0" + info;
    return agwFrame('K', data, port, from, to);
}

std::string versionAnswer(int major, int minor)
{
    std::string data(8, '\0');
    data[0] = static_cast<char>(major & 0xFF);
    data[1] = static_cast<char>(major >> 8);
    data[4] = static_cast<char>(minor & 0xFF);
    data[5] = static_cast<char>(minor >> 8);
    return data;
}

FakeEngine::FakeEngine()
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { accept(); });
    listen();
}

bool FakeEngine::listen(quint16 port)
{
    // The held socket must let go of the port before the server can bind it again.
    held.release();
    if (!server.listen(QHostAddress::LocalHost, port))
        return false;
    // Kept because port() must still answer after stop(), when the server has no port.
    listeningPort = server.serverPort();
    return true;
}

void FakeEngine::stop()
{
    closeClient();
    server.close();
    held.hold(listeningPort);
}

void FakeEngine::accept()
{
    while (QTcpSocket* next = server.nextPendingConnection()) {
        if (client)
            client->deleteLater();
        client = next;
        // Half a frame from the previous connection must not be joined to the new one's bytes.
        buffer.clear();
        ++connections;
        client->setReadBufferSize(reading ? 0 : 1);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, next] { read(next); });
    }
}

void FakeEngine::setReading(bool on)
{
    reading = on;
    if (!client)
        return;
    client->setReadBufferSize(on ? 0 : 1); // 0: no limit
    // Bytes that came in during the pause may raise no further readyRead, so they are fetched now.
    if (on)
        read(client);
}

void FakeEngine::read(QTcpSocket* socket)
{
    if (socket != client || !reading)
        return; // a connection already replaced, or an engine that does not read
    const QByteArray bytes = client->readAll();
    buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Whole frames are taken from the front and the rest kept once: a backlog of megabytes
    // arrives in one read.
    size_t at = 0;
    // Runs on the early return for a partial frame too, with the value at has by then.
    const auto keepRest = qScopeGuard([&] { buffer.erase(0, at); });
    while (buffer.size() - at >= HeaderSize) {
        const size_t length =
            static_cast<unsigned char>(buffer[at + 28]) + 256u * static_cast<unsigned char>(buffer[at + 29]);
        if (buffer.size() - at < HeaderSize + length)
            return;
        EngineFrame frame{connections, buffer[at + 4], buffer.substr(at + 8, 10),
                          buffer.substr(at + HeaderSize, length), static_cast<unsigned char>(buffer[at])};
        // A call that fills all ten bytes has no terminating zero and is kept whole.
        frame.callFrom.resize(frame.callFrom.find('\0') == std::string::npos ? frame.callFrom.size()
                                                                               : frame.callFrom.find('\0'));
        at += HeaderSize + length;
        frames.push_back(frame);
        if (onFrame)
            onFrame(frame);
        // Checked after onFrame, so the callback can still switch the answer off or change it.
        if (answering && frame.kind == 'G')
            send(agwFrame('G', portInfo));
        if (answering && frame.kind == 'R')
            send(agwFrame('R', version));
    }
}

void FakeEngine::send(const std::string& bytes)
{
    if (client)
        client->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void FakeEngine::closeClient()
{
    if (!client)
        return;
    // The pointer stays set after closing, which is why clientOpen() asks for the state.
    client->flush();
    client->disconnectFromHost();
}

bool FakeEngine::clientOpen() const
{
    return client && client->state() == QAbstractSocket::ConnectedState;
}

std::string FakeEngine::kinds(int connection) const
{
    std::string letters;
    for (const EngineFrame& frame : frames) {
        if (frame.connection == connection)
            letters += frame.kind;
    }
    return letters;
}

bool pumpUntil(const std::function<bool()>& done, int guardMs)
{
    QTimer wake; // lets the loop look at done() while nothing else happens
    wake.start(5);
    const QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace kestrin::test
