// SPDX-License-Identifier: GPL-3.0-or-later
// The station's link, made from its table by Interface at the first start.
#include "errors/EnhancedErrors_Module.h"
#include "shell/EngineLink.h"
#include "transport/Interfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

// A link that only counts what it is asked, named after its table row.
class NamedLink final : public Transport {
public:
    explicit NamedLink(std::string name) : name(std::move(name)) {}
    void start() override { ++starts; }
    void disconnectEngine() override {}
    void stop() override { emit stopped(0); }
    bool bConnected() const override { return false; }
    void setTracing(bool on) override { traced = on; }
    bool tracing() const override { return traced; }
    std::string connectedText() const override { return name; }
    void SendUIFrame(const std::string&, const std::string&, const std::string&, const std::string&, int,
                     const std::string&) override {}
    void AddMonitorLine(const std::string&) override {}

    const std::string name;
    int starts = 0;
    bool traced = false;
};

struct Made {
    std::vector<std::string> names; // in the order the table made them
};

EngineLink linkFor(const DigiSettings& settings, Made& made)
{
    std::vector<LinkKind> kinds;
    for (std::string_view interface : interfaces::All)
        kinds.push_back({interface, [&made, interface] {
                             made.names.emplace_back(interface);
                             return std::make_unique<NamedLink>(std::string(interface));
                         }});
    return EngineLink(settings, std::move(kinds));
}

struct ChoiceCase {
    const char* name;
    std::string interface;
    std::string made; // the row the first start makes
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, TheFirstStartMakesTheNamedLinkOnceAndKeepsIt)
{
    DigiSettings settings;
    settings.Interface = GetParam().interface;
    Made made;
    EngineLink link = linkFor(settings, made);
    link.setTracing(true); // asked for before any link is made
    EXPECT_EQ(link.chosen(), nullptr);

    link.start();
    settings.Interface = "KISS-TCP"; // a change in Setup takes effect at the next run
    link.start();

    EXPECT_EQ(made.names, std::vector<std::string>{GetParam().made});
    auto* chosen = dynamic_cast<NamedLink*>(link.chosen());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->starts, 2);
    EXPECT_TRUE(chosen->traced);
    EXPECT_EQ(link.connectedText(), GetParam().made);
}

INSTANTIATE_TEST_SUITE_P(EngineLink, Choice,
                         ::testing::Values(ChoiceCase{"Agw", "AGW", "AGW"},
                                           ChoiceCase{"KissTcp", "KISS-TCP", "KISS-TCP"},
                                           ChoiceCase{"KissSerial", "KISS-Serial", "KISS-Serial"},
                                           ChoiceCase{"EmptyIsTheDefault", "", "AGW"},
                                           ChoiceCase{"UnknownIsTheDefault", "kiss-tcp", "AGW"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop before any start has nothing to wait for: stopped comes once, and no link is made after it.
TEST(EngineLink, StopBeforeAnyStartIsStoppedOnce)
{
    DigiSettings settings;
    Made made;
    EngineLink link = linkFor(settings, made);
    int stopped = 0;
    QObject::connect(&link, &Transport::stopped, [&](qint64 unsent) {
        ++stopped;
        EXPECT_EQ(unsent, 0);
    });

    link.stop();
    link.stop();
    link.start();

    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(made.names.empty());
    EXPECT_THROW(link.SendUIFrame("QQ1AB", "APRS", "", "x", 1, "U"), Failure);
}

} // namespace
