// SPDX-License-Identifier: GPL-3.0-or-later
// The connection's transitions, one row each: a state reached against the
// fake engine, one event, the state it leads to and what it emits and sends.
#include "support/AgwProbe.h"
#include "support/FakeEngine.h"
#include "support/LinkTransition.h"

#include "agw/AgwConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>

using namespace kestrin;
using namespace kestrin::test;
using State = AgwConnection::State;

namespace {

// A silence long beside the probe's answer wait: a wait for the answer that lasts
// another silence ends after the test's deadline, half a silence after the probe.
constexpr int LongSilenceMs = 400;
// Far below the 200 ms deadline, so a link that honours this wait is lost well before it, even on
// a slow machine.
constexpr int ShortAnswerMs = 10;

// What happens to the link once the row's first state is reached. Some events are set off by
// fireOwn below; for those it has no case for, its default branch does nothing.
enum class Event {
    Start,
    Accepted,       // the engine takes the attempt
    Refused,        // nothing listens
    ConnectTimeout, // tmrAGWConnect
    ReconnectDue,
    PortsAnswer,
    VersionAnswer,
    AnswerWait, // no answer within answerWaitMs
    Silence,    // engineSilenceMs without a byte, the probe answered
    SilenceUnanswered,
    ProbeUnanswered, // a long silence, a short wait for the answer
    BadDataLen,
    Overfill, // more than the send limit waiting
    EngineCloses,
    Drained, // the engine reads the backlog
    Disconnect,
    Stop,
};

using TransitionCase = LinkCase<State, Event, std::string>; // sent: the kinds the engine gets during the event

// Runs the table's rows: make() builds a link with timings for the event, reachOwn() brings it to
// the two asking states, and fireOwn() sets off the events particular to this engine.
class Transition : public LinkTransition<AgwConnection, FakeEngine, Event, std::string> {
protected:
    Transition()
    {
        // The port is the one the fake engine reports, so the link reaches that engine on the
        // local machine.
        ctx.settings.Callsign = "QQ1AB";
        ctx.settings.IPAddress = "127.0.0.1";
        ctx.settings.IPPort = std::to_string(peer.port());
    }

    static AgwTiming timingFor(Event event)
    {
        AgwTiming t;
        // Assigns just the base part of the timings; the fields that AgwTiming adds are set below.
        static_cast<LinkTiming&>(t) = linkTimingFor(event);
        // Timers that are not under test are put out of reach, so that a slow run does not set off
        // a second event and spoil the row.
        t.answerWaitMs = t.engineSilenceMs = t.engineAnswerMs = Unreached;
        if (event == Event::AnswerWait)
            t.answerWaitMs = 30;
        // The same short time for the silence and for the answer to the probe: an engine that
        // stays quiet is given up after about 100 ms.
        if (event == Event::Silence || event == Event::SilenceUnanswered)
            t.engineSilenceMs = t.engineAnswerMs = 50;
        if (event == Event::ProbeUnanswered) {
            // Here the two waits differ widely, to tell them apart: a link that used the silence
            // for both would be lost some 400 ms after the probe, not 10.
            t.engineSilenceMs = LongSilenceMs;
            t.engineAnswerMs = ShortAnswerMs;
        }
        return t;
    }

    void make(Event event)
    {
        LinkTransition::make(timingFor(event));
        // Can be connected only once the link exists. The flag is copied at the moment of the
        // loss, because the deadline may pass later, before the test looks at it.
        QObject::connect(link.get(), &Transport::lost, [this] { lostAfterDeadline = deadlinePassed; });
    }

    // The kinds of the frames that arrived after the first before ones, joined in order, so that
    // they compare with a row's sent text.
    std::string kindsSince(size_t before) const
    {
        std::string kinds;
        for (size_t i = before; i < peer.frames.size(); ++i)
            kinds += peer.frames[i].kind;
        return kinds;
    }

    // Set by a timer half a long silence after the engine has seen the probe.
    bool deadlinePassed = false;
    bool lostAfterDeadline = false;

private:
    // The whole opening sequence: ports and version asked, the callsign registered, raw frames
    // switched on.
    bool readyOnPeer() const override { return peer.kinds(1) == "GRXk"; }

    void sendBacklog() override
    {
        // 300 frames of 60000 data bytes are about 18 MB, to keep bytes waiting when the link is
        // stopped. Backlog below must hold as many letters as there are frames here.
        for (int n = 0; n < 300; ++n)
            link->send(agwFrame('K', std::string(60000, 'b')));
    }

    bool reachOwn(State state, Event) override
    {
        // With automatic answers off, the link stays at its first question, and the test decides
        // when an answer comes.
        peer.answering = false;
        link->start();
        if (!pumpUntil([&] { return peer.kinds(1) == "G"; }))
            return false;
        if (state == State::AskingVersion) {
            // The ports answer is given by hand; the version question that follows stays open,
            // which holds the link in AskingVersion.
            peer.send(agwFrame('G', peer.portInfo));
            return pumpUntil([&] { return peer.kinds(1) == "GR"; }) && link->state() == state;
        }
        // The request for ports has arrived, so the link should be in AskingPorts. A row that asks
        // for another state fails here and not later with a misleading message.
        return link->state() == state;
    }

    void fireOwn(Event event) override
    {
        switch (event) {
        case Event::ConnectTimeout:
            // Calls the timer's handler directly, with no waiting. It also lets rows fire the
            // timeout in Retrying and Ready, where it must have no effect.
            AgwProbe::tmrAGWConnect_Timer(*link);
            break;
        case Event::PortsAnswer:
            peer.send(agwFrame('G', peer.portInfo));
            break;
        case Event::VersionAnswer:
            peer.send(agwFrame('R', peer.version));
            break;
        case Event::Silence:
            peer.answering = true;
            break;
        case Event::SilenceUnanswered:
            peer.answering = false;
            break;
        case Event::ProbeUnanswered:
            peer.answering = false;
            // The probe is an "R" frame, and its arrival starts the deadline. The link is the
            // timer's context object, so the callback does not run once the link is gone.
            peer.onFrame = [this](const EngineFrame& frame) {
                if (frame.kind == 'R')
                    QTimer::singleShot(LongSilenceMs / 2, link.get(), [this] { deadlinePassed = true; });
            };
            break;
        case Event::BadDataLen: {
            // Empty data gives a bare header. Byte 30 is the third of the length, lowest first, so
            // 1 there means 0x10000, one more than the 65535 allowed.
            std::string bad = agwFrame('K', "");
            bad[30] = '\x01'; // 65536 data bytes announced
            peer.send(bad);
            break;
        }
        case Event::Overfill:
            link->send(std::string(2048, 'b'));
            break;
        case Event::EngineCloses:
            peer.closeClient();
            break;
        default:
            break; // the socket or a timer brings it
        }
    }
};

TEST_P(Transition, LeadsToItsStateWithItsEffects)
{
    const TransitionCase& c = GetParam();
    make(c.event);
    // The engine also sees the silence probes: a stray "R" is a wrong effect.
    if (c.event == Event::Silence)
        peer.answering = true;
    // Counted after the state is reached, so the frames of the opening sequence are not taken for
    // effects of the event.
    ASSERT_TRUE(reachRow(c));
    const size_t before = peer.frames.size();

    ASSERT_TRUE(fireRow(c));
    std::string sent = c.sent;
    // An answer is read later: a frame after it, heard, and one sent back show that it was handled.
    if (c.event == Event::PortsAnswer || c.event == Event::VersionAnswer) {
        // Needed most where the answer is to be ignored: without it the test could pass before the
        // link had read the answer. The frame sent back adds a "K" to the expected kinds, so "R"
        // becomes "RK" and an empty text becomes "K".
        peer.send(rawUiFrame("QQ2CD", "APRS", "after the answer"));
        ASSERT_TRUE(pumpUntil([&] { return heard > 0; }));
        link->SendUIFrame("QQ1AB", "APRS", "", "after the answer", 1, "U");
        sent += 'K';
    }
    // Two probes show that an answer starts the silence anew; a single one would also be seen from
    // a link that probes once and then stops.
    if (c.event == Event::Silence) {
        ASSERT_TRUE(pumpUntil([&] { return kindsSince(before) == "RR"; })) << "a probe at each silence";
    } else if (!sent.empty()) {
        ASSERT_TRUE(pumpUntil([&] { return kindsSince(before) == sent; })) << kindsSince(before);
    }

    expectLinkEffects(c);
    // Checked after the effects have been awaited, so that a frame sent by mistake has had time to
    // arrive.
    if (sent.empty() && c.event != Event::Silence) {
        EXPECT_EQ(kindsSince(before), "");
    }
    // The loss itself is part of the row; this adds that it came before the deadline.
    if (c.event == Event::ProbeUnanswered) {
        EXPECT_FALSE(lostAfterDeadline) << "the probe's answer was waited for as long as a silence";
    }
    // An "r" is emitted when the link becomes Ready. The ports were answered on the way there, so
    // their text is known in both rows, but the version stays empty when its wait ran out.
    if (c.emitted.find('r') != std::string::npos) {
        EXPECT_EQ(report.portInfo, "2;Port1 first radio;Port2 second radio;");
        EXPECT_EQ(report.version, c.event == Event::VersionAnswer ? "2005.127" : "");
    }
    // Connected means that the engine's socket is in use, even before Ready. Draining does not
    // count, although bytes are still going out.
    EXPECT_EQ(link->bConnected(),
              c.to == State::AskingPorts || c.to == State::AskingVersion || c.to == State::Ready);
}

// One letter for each frame that sendBacklog() queues.
const std::string Backlog = std::string(300, 'K');

// The columns are name, first state, event, next state, emitted signals, kinds sent and status
// text. Among the signals "a" goes with an attempt, "o" with an accepted one, "f" with a failed
// one, "l" with a loss, "r" with Ready and "s" with the end. Disconnect leads to Idle, from which
// Start works again, while Closed is final. An "x" is sent on leaving a live connection; while
// draining it must follow the whole backlog.
INSTANTIATE_TEST_SUITE_P(
    AgwConnection, Transition,
    ::testing::Values(
        TransitionCase{"IdleStart", State::Idle, Event::Start, State::Connecting, "a"},
        TransitionCase{"IdleDisconnectIgnored", State::Idle, Event::Disconnect, State::Idle, ""},
        TransitionCase{"IdleStop", State::Idle, Event::Stop, State::Closed, "s"},
        TransitionCase{"ConnectingAccepted", State::Connecting, Event::Accepted, State::AskingPorts, "o", "G"},
        TransitionCase{"ConnectingRefused", State::Connecting, Event::Refused, State::Retrying, "f"},
        TransitionCase{"ConnectingTimeout", State::Connecting, Event::ConnectTimeout, State::Retrying, "f"},
        TransitionCase{"ConnectingStartAgain", State::Connecting, Event::Start, State::Connecting, "a"},
        TransitionCase{"ConnectingStop", State::Connecting, Event::Stop, State::Closed, "s"},
        TransitionCase{"ConnectingDisconnect", State::Connecting, Event::Disconnect, State::Idle, ""},
        TransitionCase{"RetryingReconnectDue", State::Retrying, Event::ReconnectDue, State::Connecting, "a"},
        TransitionCase{"RetryingTimeoutIgnored", State::Retrying, Event::ConnectTimeout, State::Retrying, ""},
        // The user's Disconnect while the engine is away: no attempt follows.
        TransitionCase{"RetryingDisconnectEndsTheRetries", State::Retrying, Event::Disconnect, State::Idle, ""},
        TransitionCase{"RetryingStop", State::Retrying, Event::Stop, State::Closed, "s"},
        TransitionCase{"AskingPortsAnswered", State::AskingPorts, Event::PortsAnswer, State::AskingVersion, "", "R"},
        TransitionCase{"AskingPortsWaitRunsOut", State::AskingPorts, Event::AnswerWait, State::AskingVersion, "",
                       "R"},
        TransitionCase{"AskingPortsVersionIgnored", State::AskingPorts, Event::VersionAnswer, State::AskingPorts,
                       ""},
        TransitionCase{"AskingPortsEngineCloses", State::AskingPorts, Event::EngineCloses, State::Retrying, "l", "",
                       "Not Connected to AGW"},
        TransitionCase{"AskingPortsStop", State::AskingPorts, Event::Stop, State::Closed, "s", "x"},
        TransitionCase{"AskingVersionAnswered", State::AskingVersion, Event::VersionAnswer, State::Ready, "r", "Xk"},
        TransitionCase{"AskingVersionWaitRunsOut", State::AskingVersion, Event::AnswerWait, State::Ready, "r", "Xk"},
        TransitionCase{"AskingVersionPortsIgnored", State::AskingVersion, Event::PortsAnswer, State::AskingVersion,
                       ""},
        TransitionCase{"ReadyStartIgnored", State::Ready, Event::Start, State::Ready, ""},
        TransitionCase{"ReadyTimeoutIgnored", State::Ready, Event::ConnectTimeout, State::Ready, ""},
        TransitionCase{"ReadyAnswersIgnored", State::Ready, Event::VersionAnswer, State::Ready, ""},
        TransitionCase{"ReadySilenceProbed", State::Ready, Event::Silence, State::Ready, ""},
        TransitionCase{"ReadySilenceUnanswered", State::Ready, Event::SilenceUnanswered, State::Retrying, "l", "R",
                       "AGW not answering - reconnecting"},
        TransitionCase{"ReadyProbeUnanswered", State::Ready, Event::ProbeUnanswered, State::Retrying, "l", "R",
                       "AGW not answering - reconnecting"},
        TransitionCase{"ReadyBadDataLen", State::Ready, Event::BadDataLen, State::Retrying, "l", "",
                       "AGW stream out of step - reconnecting"},
        TransitionCase{"ReadyOverfill", State::Ready, Event::Overfill, State::Retrying, "l", "",
                       "AGW not reading - reconnecting"},
        TransitionCase{"ReadyEngineCloses", State::Ready, Event::EngineCloses, State::Retrying, "l", "",
                       "Not Connected to AGW"},
        TransitionCase{"ReadyDisconnect", State::Ready, Event::Disconnect, State::Idle, "", "x"},
        TransitionCase{"ReadyStop", State::Ready, Event::Stop, State::Closed, "s", "x"},
        TransitionCase{"DrainingDrained", State::Draining, Event::Drained, State::Closed, "s", Backlog + "x"},
        TransitionCase{"DrainingEngineCloses", State::Draining, Event::EngineCloses, State::Closed, "s"},
        TransitionCase{"DrainingSecondStopEndsTheWait", State::Draining, Event::Stop, State::Closed, "s"},
        TransitionCase{"DrainingStartIgnored", State::Draining, Event::Start, State::Draining, ""},
        TransitionCase{"ClosedStartIgnored", State::Closed, Event::Start, State::Closed, ""},
        TransitionCase{"ClosedStopIgnored", State::Closed, Event::Stop, State::Closed, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
