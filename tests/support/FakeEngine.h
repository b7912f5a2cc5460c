// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/HeldPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <string>
#include <vector>

namespace kestrin::test {

// One AGW frame: the 36-byte header, then the data.
std::string agwFrame(char kind, const std::string& data, int port = 0, const std::string& callFrom = "",
                     const std::string& callTo = "");
// A UI frame heard on the air, as the engine reports it in raw form ("K").
std::string rawUiFrame(const std::string& from, const std::string& to, const std::string& info, int port = 0,
                       const std::vector<std::string>& via = {});
// The data of an "R" answer for version major.minor.
std::string versionAnswer(int major, int minor);

struct EngineFrame {
    int connection; // 1 for the first connection accepted
    char kind;
    std::string callFrom;
    std::string data;
    int port = 0; // of the header, counted from 0
};

// An AGW engine on a loopback port: records every frame it gets and answers
// the port-information and version requests.
class FakeEngine {
public:
    FakeEngine();
    bool listen(quint16 port = 0);
    void stop(); // the engine goes away: client and listener closed, the port held
    quint16 port() const { return listeningPort; }

    void send(const std::string& bytes);
    void closeClient();
    bool clientOpen() const;

    // The kind letters received on one connection, in order ("GRKKXk").
    std::string kinds(int connection) const;

    bool answering = true;
    // False: an engine that stops reading; what it is sent stays in the system's buffers.
    void setReading(bool on);
    std::string portInfo = std::string("2;Port1 first radio;Port2 second radio;") + '\0';
    std::string version = versionAnswer(2005, 127);
    std::function<void(const EngineFrame&)> onFrame; // runs before the automatic answer

    std::vector<EngineFrame> frames;
    int connections = 0;

private:
    void accept();
    void read(QTcpSocket* socket);

    QTcpServer server;
    HeldPort held;
    QTcpSocket* client = nullptr;
    std::string buffer;
    quint16 listeningPort = 0;
    bool reading = true;
};

// Runs the event loop until done() holds; false when the guard ran out first.
bool pumpUntil(const std::function<bool()>& done, int guardMs = 15000);

} // namespace kestrin::test
