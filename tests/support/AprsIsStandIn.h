// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

namespace kestrin::test {

// The server side of APRS-IS on a loopback port: greets, answers the login
// with a logresp (or not), records every line it reads, and can inject lines
// or close. It sends nothing of its own accord: silence is its default.
class AprsIsStandIn {
public:
    enum class Answer { Verified, Unverified, None };

    AprsIsStandIn()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            ++accepted;
            inject("# aprsc 2.1.19 stand-in");
            QObject::connect(client, &QTcpSocket::readyRead, client, [this] { read(); });
        });
        server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server.serverPort(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

    void inject(const std::string& line)
    {
        if (client)
            client->write((line + "\r\n").c_str());
    }
    void closeClient()
    {
        if (client)
            client->disconnectFromHost();
    }

    Answer answer = Answer::Verified;
    std::vector<std::string> lines; // as read, without CR LF
    int accepted = 0;

private:
    void read()
    {
        pending += client->readAll().toStdString();
        for (size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2)) {
            lines.push_back(pending.substr(0, end));
            if (lines.back().starts_with("user ") && answer != Answer::None) {
                const std::string call = lines.back().substr(5, lines.back().find(' ', 5) - 5);
                inject("# logresp " + call + (answer == Answer::Verified ? " verified" : " unverified") +
                       ", server T2STANDIN");
            }
        }
    }

    QTcpServer server;
    QTcpSocket* client = nullptr;
    std::string pending;
};

} // namespace kestrin::test
