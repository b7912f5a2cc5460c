// SPDX-License-Identifier: GPL-3.0-or-later
// A KISS TNC over TCP, played by the fake engine's listener: it counts the
// connections and can close them.
#include "support/FakeEngine.h"
#include "support/Fakes.h"

#include "kiss/KissConnection.h"

#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::test;
using State = KissConnection::State;

namespace {

class KissLink : public ::testing::Test, public ContextFixture {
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
