// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS link's transitions, one row each: a state reached against a TNC on
// a loopback port, one event, the state it leads to and what it emits and sends.
#include "support/FakeEngine.h"
#include "support/HeldPort.h"
#include "support/LinkTransition.h"

#include "kiss/KissConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace kestrin;
using namespace kestrin::test;
using State = KissConnection::State;

namespace {

// A KISS TNC on TCP: takes one client and keeps the bytes it reads.
class FakeTnc {
public:
    FakeTnc()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            client->setReadBufferSize(reading ? 0 : 1);
            QObject::connect(client, &QTcpSocket::readyRead, client, [this] { read(); });
        });
        server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server.serverPort(); }
    void stop()
    {
        const quint16 was = port();
        closeClient();
        server.close();
        held.hold(was);
    }
    void closeClient()
    {
        if (client)
            client->disconnectFromHost();
    }
    // False: a TNC that stops reading; what it is sent stays in the system's buffers.
    void setReading(bool on)
    {
        reading = on;
        if (!client)
            return;
        client->setReadBufferSize(on ? 0 : 1); // 0: no limit
        read();
    }

    std::string bytes;

private:
    void read()
    {
        if (reading)
            bytes += client->readAll().toStdString();
    }

    QTcpServer server;
    HeldPort held;
    QTcpSocket* client = nullptr;
    bool reading = true;
};

enum class Event {
    Start,
    Accepted, // the TNC takes the attempt
    Refused,  // nothing listens
    ReconnectDue,
    Overfill, // more than the send limit waiting
    TncCloses,
    Drained, // the TNC reads the backlog
    Disconnect,
    Stop,
};

using TransitionCase = LinkCase<State, Event, size_t>; // sent: the bytes the TNC reads during the event

const std::string TxDelayFrame = "\xC0\x01\x1E\xC0"; // TXDELAY 300 ms, to KISS port 0
const std::string BacklogInfo(2000, 'b');
constexpr int BacklogFrames = 9000; // more than the system buffers hold

class Transition : public LinkTransition<KissConnection, FakeTnc, Event, size_t> {
protected:
    Transition()
    {
        ctx.settings.Interface = "KISS-TCP";
        ctx.settings.IPAddress = "127.0.0.1";
        ctx.settings.IPPort = std::to_string(peer.port());
        ctx.settings.KissTxDelay = 30;
    }

private:
    bool readyOnPeer() const override { return peer.bytes == TxDelayFrame; }

    void sendBacklog() override
    {
        for (int n = 0; n < BacklogFrames; ++n)
            link->SendUIFrame("QQ1AB", "APRS", "", BacklogInfo, 1, "U");
    }

    void fireOwn(Event event) override
    {
        switch (event) {
        case Event::Overfill:
            link->SendUIFrame("QQ1AB", "APRS", "", BacklogInfo, 1, "U");
            break;
        case Event::TncCloses:
            peer.closeClient();
            break;
        default:
            break; // the socket brings it
        }
    }
};

TEST_P(Transition, LeadsToItsStateWithItsEffects)
{
    const TransitionCase& c = GetParam();
    make(linkTimingFor(c.event));
    ASSERT_TRUE(reachRow(c));
    const size_t before = peer.bytes.size();

    ASSERT_TRUE(fireRow(c));
    if (c.sent > 0) {
        ASSERT_TRUE(pumpUntil([&] { return peer.bytes.size() - before >= c.sent; })) << peer.bytes.size() - before;
    }

    expectLinkEffects(c);
    EXPECT_EQ(peer.bytes.size() - before, c.sent);
    if (c.sent == TxDelayFrame.size()) {
        EXPECT_EQ(peer.bytes.substr(before), TxDelayFrame);
    }
    // A failure begins an outage, told once; the retries that follow are not.
    const bool fails = c.emitted.find_first_of("fl") != std::string::npos;
    EXPECT_EQ(messages.shown.size(), fails ? 1u : 0u);
    EXPECT_EQ(link->bConnected(), c.to == State::Ready);
}

// Each backlog frame as the TNC reads it: FEND, command, addresses, control, PID, info, FEND.
constexpr size_t BacklogBytes = BacklogFrames * (1 + 1 + 14 + 2 + 2000 + 1);

INSTANTIATE_TEST_SUITE_P(
    KissConnection, Transition,
    ::testing::Values(
        TransitionCase{"IdleStart", State::Idle, Event::Start, State::Connecting, "a"},
        TransitionCase{"IdleDisconnectIgnored", State::Idle, Event::Disconnect, State::Idle, ""},
        TransitionCase{"IdleStop", State::Idle, Event::Stop, State::Closed, "s"},
        TransitionCase{"ConnectingAccepted", State::Connecting, Event::Accepted, State::Ready, "or",
                       TxDelayFrame.size()},
        TransitionCase{"ConnectingRefused", State::Connecting, Event::Refused, State::Retrying, "f"},
        TransitionCase{"ConnectingStop", State::Connecting, Event::Stop, State::Closed, "s"},
        TransitionCase{"RetryingReconnectDue", State::Retrying, Event::ReconnectDue, State::Connecting, "a"},
        // The user's Disconnect while the TNC is away: no attempt follows.
        TransitionCase{"ConnectingDisconnect", State::Connecting, Event::Disconnect, State::Idle, ""},
        TransitionCase{"RetryingDisconnectEndsTheRetries", State::Retrying, Event::Disconnect, State::Idle, ""},
        TransitionCase{"RetryingStop", State::Retrying, Event::Stop, State::Closed, "s"},
        TransitionCase{"ReadyStartIgnored", State::Ready, Event::Start, State::Ready, ""},
        TransitionCase{"ReadyOverfill", State::Ready, Event::Overfill, State::Retrying, "l", 0,
                       "Not Connected to KISS TNC"},
        TransitionCase{"ReadyTncCloses", State::Ready, Event::TncCloses, State::Retrying, "l", 0,
                       "Not Connected to KISS TNC"},
        TransitionCase{"ReadyDisconnect", State::Ready, Event::Disconnect, State::Idle, ""},
        TransitionCase{"ReadyStop", State::Ready, Event::Stop, State::Closed, "s"},
        TransitionCase{"DrainingDrained", State::Draining, Event::Drained, State::Closed, "s", BacklogBytes},
        TransitionCase{"DrainingTncCloses", State::Draining, Event::TncCloses, State::Closed, "s"},
        TransitionCase{"DrainingSecondStopEndsTheWait", State::Draining, Event::Stop, State::Closed, "s"},
        TransitionCase{"DrainingStartIgnored", State::Draining, Event::Start, State::Draining, ""},
        TransitionCase{"ClosedStartIgnored", State::Closed, Event::Start, State::Closed, ""},
        TransitionCase{"ClosedStopIgnored", State::Closed, Event::Stop, State::Closed, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A serial device that cannot be opened fails the attempt at once, and is told once.
TEST(KissSerial, MissingDeviceFailsTheAttemptAtOnce)
{
    RecordsFixture fixture;
    fixture.ctx.settings.Interface = "KISS-Serial";
    fixture.ctx.settings.SerialDevice = "/nonexistent/tty";
    RecordingMessages messages;
    KissConnection link(fixture.ctx.errorLog, fixture.clock, fixture.ctx.settings, messages);
    std::string emitted;
    QObject::connect(&link, &Transport::attempting, [&] { emitted += 'a'; });
    QObject::connect(&link, &Transport::attemptFailed, [&] { emitted += 'f'; });

    link.start();
    EXPECT_EQ(emitted, "af");
    EXPECT_EQ(link.state(), State::Retrying);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Cannot reach the KISS TNC on /nonexistent/tty: ", 0), 0u)
        << messages.shown[0].text;
}

// On a serial TNC as on TCP, a frame is on the wire when the send returns: a repeat leaves
// before the statistics, the heard list or any other subscriber of its frame runs.
TEST(KissSerial, AFrameLeavesBeforeTheEventLoopRunsAgain)
{
    const int tnc = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(tnc, 0);
    ASSERT_EQ(::grantpt(tnc), 0);
    ASSERT_EQ(::unlockpt(tnc), 0);
    RecordsFixture fixture;
    fixture.ctx.settings.Interface = "KISS-Serial";
    fixture.ctx.settings.SerialDevice = ::ptsname(tnc);
    fixture.ctx.settings.SerialBaud = "9600";
    RecordingMessages messages;
    KissConnection link(fixture.ctx.errorLog, fixture.clock, fixture.ctx.settings, messages);
    std::string wire;
    const auto readWire = [&] {
        char buffer[512];
        for (ssize_t n; (n = ::read(tnc, buffer, sizeof buffer)) > 0;)
            wire.append(buffer, static_cast<size_t>(n));
    };

    link.start();
    ASSERT_TRUE(pumpUntil([&] { return link.state() == State::Ready; }))
        << (messages.shown.empty() ? "" : messages.shown[0].text);
    readWire();
    wire.clear();
    link.SendUIFrame("QQ1AB", "APRS", "WIDE2-1", "repeat", 1, "U");
    readWire();
    ASSERT_GT(wire.size(), 7u) << "nothing on the wire yet";
    EXPECT_EQ(wire.substr(wire.size() - 7), std::string("repeat\xC0"));
    link.stop();
    ::close(tnc);
}

// A TNC on the fake engine's listener, which counts the connections and can close them.
class KissLink : public ::testing::Test, public RecordsFixture {
protected:
    KissLink()
    {
        ctx.settings.Interface = "KISS-TCP";
        ctx.settings.IPAddress = "127.0.0.1";
        ctx.settings.IPPort = std::to_string(tnc.port());
        QObject::connect(&link, &Transport::lost, [this](const std::string& why) { lost.push_back(why); });
        QObject::connect(&link, &Transport::ready, [this] { ++readies; });
    }

    FakeEngine tnc;
    RecordingMessages messages;
    KissConnection link{ctx.errorLog, clock, ctx.settings, messages, KissTiming{600000, 20, 1024 * 1024, 600000, true}};
    std::vector<std::string> lost;
    int readies = 0;
};

TEST_F(KissLink, ALostLinkIsTriedAgainAfterTheDelay)
{
    link.start();
    ASSERT_TRUE(pumpUntil([&] { return readies == 1 && tnc.clientOpen(); }));
    tnc.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(link.state(), State::Retrying);
    EXPECT_EQ(lost, std::vector<std::string>{"Not Connected to KISS TNC"});

    ASSERT_TRUE(pumpUntil([&] { return readies == 2; })) << "in " << static_cast<int>(link.state());
    EXPECT_EQ(tnc.connections, 2);
    EXPECT_EQ(link.state(), State::Ready);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("The link to the KISS TNC at 127.0.0.1:"), std::string::npos)
        << messages.shown[0].text;
}

} // namespace
