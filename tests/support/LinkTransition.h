// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeEngine.h"
#include "support/LinkSignals.h"
#include "support/RecordingMessages.h"
#include "support/RecordsFixture.h"

#include "transport/StreamLink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <ostream>
#include <string>

namespace kestrin::test {

constexpr int Unreached = 600000;

// One row of a link's state table: a state reached against the peer, one event,
// the state it leads to, what the link emits (as LinkSignals records it), what
// the peer gets, and the reason of a lost link.
template <class State, class Event, class Sent>
struct LinkCase {
    const char* name;
    State from;
    Event event;
    State to;
    std::string emitted;
    Sent sent{};
    std::string reason{};
};

template <class State, class Event, class Sent>
void PrintTo(const LinkCase<State, Event, Sent>& c, std::ostream* os)
{
    *os << c.name;
}

// The state table of a link over a peer on a loopback port. The fixture reaches
// and fires what every link has (attempts, retries, the ready link, the stop
// drain); a test adds the states and events of its protocol. Its Event names at
// least Start, Refused, ReconnectDue, Overfill, Drained, Disconnect and Stop.
template <class Link, class Peer, class Event, class Sent>
class LinkTransition : public ::testing::TestWithParam<LinkCase<typename Link::State, Event, Sent>>,
                       public RecordsFixture,
                       public LinkSignals {
protected:
    using State = typename Link::State;
    using Case = LinkCase<State, Event, Sent>;

    // The timing of every link's own timers: none runs out unless the event is its own.
    static LinkTiming linkTimingFor(Event event)
    {
        LinkTiming t;
        t.connectTimeoutMs = t.reconnectDelayMs = t.stopDrainMs = Unreached;
        t.sendLimitBytes = 64 * 1024 * 1024;
        if (event == Event::ReconnectDue)
            t.reconnectDelayMs = 20;
        if (event == Event::Overfill)
            t.sendLimitBytes = 1024;
        return t;
    }

    template <class Timing>
    void make(const Timing& timing)
    {
        link = std::make_unique<Link>(ctx.errorLog, clock, ctx.settings, messages, timing);
        record(*link);
    }

    bool settlesIn(State state)
    {
        return pumpUntil([&] { return link->state() == state; });
    }

    // Up to the row's event: what is still under way belongs to the way there, not
    // to the event, but an attempt must stay pending.
    ::testing::AssertionResult reachRow(const Case& c)
    {
        if (!reach(c.from, c.event))
            return ::testing::AssertionFailure() << "reached " << static_cast<int>(link->state());
        if (c.from != State::Connecting)
            QCoreApplication::processEvents();
        emitted.clear();
        messages.shown.clear();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult fireRow(const Case& c)
    {
        fire(c.event);
        if (!settlesIn(c.to))
            return ::testing::AssertionFailure() << "in " << static_cast<int>(link->state());
        return ::testing::AssertionSuccess();
    }

    void expectLinkEffects(const Case& c)
    {
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_EQ(link->state(), c.to);
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        if (c.emitted.find('s') != std::string::npos) {
            EXPECT_EQ(unsentAtStop > 0, c.from == State::Draining && c.event != Event::Drained) << unsentAtStop;
        }
    }

    Peer peer;
    RecordingMessages messages;
    std::unique_ptr<Link> link;

private:
    // The peer reads what the link sends once it is ready.
    virtual bool readyOnPeer() const = 0;
    // More than the system buffers hold, while the peer does not read.
    virtual void sendBacklog() = 0;
    // The states of the link's set-up, between opened and ready.
    virtual bool reachOwn(State, Event) { return false; }
    virtual void fireOwn(Event event) = 0;

    bool reach(State state, Event event)
    {
        switch (state) {
        case State::Idle:
            return true;
        case State::Connecting:
            if (event == Event::Refused)
                peer.stop();
            link->start();
            return link->state() == State::Connecting;
        case State::Retrying:
            peer.stop();
            link->start();
            return settlesIn(State::Retrying);
        case State::Ready:
            link->start();
            return pumpUntil([&] { return readyOnPeer(); }) && link->state() == state;
        case State::Draining:
            if (!reach(State::Ready, event))
                return false;
            peer.setReading(false);
            sendBacklog();
            link->stop();
            return link->state() == state;
        case State::Closed:
            link->stop();
            return link->state() == state;
        default:
            return reachOwn(state, event);
        }
    }

    void fire(Event event)
    {
        switch (event) {
        case Event::Start:
        case Event::ReconnectDue:
            link->start();
            break;
        case Event::Drained:
            peer.setReading(true);
            break;
        case Event::Disconnect:
            link->disconnectEngine();
            break;
        case Event::Stop:
            link->stop();
            break;
        default:
            fireOwn(event);
        }
    }
};

} // namespace kestrin::test
