// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/BeaconSchedule.h"

#include "station/StationProbe.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kestrin;
using namespace kestrin::test;

namespace {

class BeaconScheduleTest : public ::testing::Test, public ContextFixture {
protected:
    BeaconScheduleTest()
    {
        DigiSettings& s = ctx.settings;
        s.SubAlias = " QQ1AB-1 ";
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        s.BeaconSymbol = "/#";
        s.Beacons[1] = "every=10 path=WIDE2-1 status=ten";
        s.Beacons[2] = "every=15 port=1 object=QQ1AB-R comment=fifteen";
        s.Beacons[3] = "every=0 status=never"; // malformed: left out
        s.Beacons[0] = "every=5 status=zero";  // beacon 0 is BeaconInterval's
        schedule.load();
    }

    // The reports sent since the last look, by the end of their comment or status.
    std::string sent()
    {
        std::string names;
        for (const SentFrame& f : sender.frames)
            names += (names.empty() ? "" : ",") + f.Data.substr(f.Data.find_last_of("#>") + 1);
        sender.frames.clear();
        return names;
    }

    // Moves the clock to when the timer is set to fire, and fires it; the minutes since the start.
    int fireTimer()
    {
        clock.advance(StationProbe::timer(schedule).interval() / 1000);
        minute += StationProbe::timer(schedule).interval() / 60000;
        schedule.due();
        return minute;
    }

    RecordingSender sender;
    BeaconSchedule schedule{ctx.tracer, ctx.settings, clock, sender};
    int minute = 0;
};

TEST_F(BeaconScheduleTest, EachBeaconGoesAtItsOwnInterval)
{
    EXPECT_EQ(schedule.size(), 2u);
    schedule.connected();
    ASSERT_EQ(sender.frames.size(), 2u);
    EXPECT_EQ(sender.frames[0], (SentFrame{"QQ1AB-1", "APZKES", "WIDE2-1", ">ten", 1, "U"}));
    const std::string zulu = clock.time.toUTC().toString(QStringLiteral("ddHHmm")).toStdString(); // the clock's zone
    EXPECT_EQ(sender.frames[1],
              (SentFrame{"QQ1AB-1", "APZKES", "", ";QQ1AB-R  *" + zulu + "z5130.00N/00010.00W#fifteen", 2, "U"}));
    sender.frames.clear();

    std::map<int, std::string> heard;
    while (minute < 60) {
        ASSERT_TRUE(StationProbe::timer(schedule).isActive());
        const int at = fireTimer();
        heard[at] = sent();
    }
    EXPECT_EQ(heard, (std::map<int, std::string>{{10, "ten"},
                                                 {15, "fifteen"},
                                                 {20, "ten"},
                                                 {30, "ten,fifteen"},
                                                 {40, "ten"},
                                                 {45, "fifteen"},
                                                 {50, "ten"},
                                                 {60, "ten,fifteen"}}));
    EXPECT_EQ(errorLogText(), "");
}

TEST_F(BeaconScheduleTest, NoneWhileTheLinkIsLostAndOnlyThoseDueAtTheReconnect)
{
    schedule.connected();
    sender.frames.clear();
    clock.advance(12 * 60);
    schedule.lost();
    EXPECT_FALSE(StationProbe::timer(schedule).isActive());
    schedule.due();
    EXPECT_EQ(sent(), "");

    schedule.connected(); // the ten-minute one is due, the other not yet
    EXPECT_EQ(sent(), "ten");
    schedule.lost();
    schedule.connected(); // an engine that keeps dropping the link puts nothing more on the air
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(StationProbe::timer(schedule).interval(), 3 * 60000);
}

TEST_F(BeaconScheduleTest, EachGoesUnderTheNamesOfItsPort)
{
    ctx.settings.PortSubAlias[2] = "QQ1AB-2 ";
    schedule.connected();
    ASSERT_EQ(sender.frames.size(), 2u);
    for (const SentFrame& f : sender.frames)
        EXPECT_EQ(f.From, f.Port == 2 ? "QQ1AB-2" : "QQ1AB-1") << f.Data;
}

// Each beacon's port is on a link of its own: one whose link is away waits for it, without holding the others
// up or waking the timer for nothing, and goes when its link is back.
TEST_F(BeaconScheduleTest, ABeaconWaitsForItsOwnLink)
{
    std::set<int> up{1}; // station port 2, the fifteen-minute one's, is on a link that is away
    schedule.portUp = [&](int port) { return up.contains(port); };
    schedule.connected();
    EXPECT_EQ(sent(), "ten");
    EXPECT_EQ(StationProbe::timer(schedule).interval(), 10 * 60000);
    EXPECT_EQ(fireTimer(), 10);
    EXPECT_EQ(sent(), "ten");

    up.insert(2);
    schedule.connected();
    EXPECT_EQ(sent(), "fifteen");
    up.clear();
    schedule.due();
    EXPECT_FALSE(StationProbe::timer(schedule).isActive()) << "none to wait for while every link is away";
}

TEST_F(BeaconScheduleTest, AClockSetBackHoldsNoBeaconBackLongerThanItsInterval)
{
    schedule.connected();
    sender.frames.clear();
    clock.advance(-3 * 3600);
    schedule.due();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(StationProbe::timer(schedule).interval(), 10 * 60000);
    EXPECT_EQ(fireTimer(), 10);
    EXPECT_EQ(sent(), "ten");
    EXPECT_EQ(fireTimer(), 15);
    EXPECT_EQ(sent(), "fifteen");
}

TEST_F(BeaconScheduleTest, AReportThatCannotBeBuiltIsLoggedAndTheOthersGo)
{
    ctx.settings.Latitude.clear(); // the object takes the station's position, now unknown
    ctx.settings.Longitude.clear();
    schedule.connected();
    EXPECT_EQ(sent(), "ten");
    EXPECT_NE(errorLogText().find("Beacon 2 not sent: the station's position is not known"), std::string::npos)
        << errorLogText();
}

} // namespace
