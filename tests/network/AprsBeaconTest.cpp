// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/AprsBeacon.h"

#include "network/DigiMessages.h"
#include "support/DecodeAprs.h"
#include "support/RecordsFixture.h"
#include "support/RecordingSender.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrin;
using test::SentFrame;

namespace {

// Checks the APRS beacon from its text up to its timing. The first two tables call the report
// builders directly: settings or one "Beacon n=" line go in, and the information field or a
// refusal comes out. The fixture then runs the beacon beside the digi-to-digi messages, both
// writing to one recording sender, with calls to the timer methods standing for minutes. Settings
// are changed before connected() is called, as that call may send at once.
struct ReportCase {
    const char* name;
    std::string latitude, longitude, symbol, comment;
    // Empty when the settings give no valid report.
    std::optional<std::string> report;
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Reports, PlainUncompressedPosition)
{
    DigiSettings s;
    s.Latitude = GetParam().latitude;
    s.Longitude = GetParam().longitude;
    s.BeaconSymbol = GetParam().symbol;
    s.BeaconComment = GetParam().comment;
    EXPECT_EQ(aprsPositionReport(s), GetParam().report);
}

// The dotted form is degrees, minutes and hundredths of a minute: 51.30.00N becomes 5130.00N. The
// symbol's first character goes between latitude and longitude and its second after them, so S#
// gives 3351.50S, S, 15112.30E, #. The limits are inclusive: 180.00.00E is taken and 180.00.01E is
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, Reports,
    ::testing::Values(
        ReportCase{"Digipeater", "51.30.00N", "000.10.00W", "/#", "Hilltop", "!5130.00N/00010.00W#Hilltop"},
        ReportCase{"OverlaySouthEast", "33.51.50S", "151.12.30E", "S#", "", "!3351.50SS15112.30E#"},
        ReportCase{"AlternateTable", "00.00.00N", "180.00.00E", "\\#", "", "!0000.00N\\18000.00E#"},
        ReportCase{"NoPosition", "", "", "/#", "", std::nullopt},
        ReportCase{"LatitudeTooShort", "51.30.0N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"NoHemisphere", "51.30.00", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"MinutesOver59", "51.60.00N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"LatitudeOver90", "91.00.00N", "000.10.00W", "/#", "", std::nullopt},
        ReportCase{"LongitudePast180", "51.30.00N", "180.00.01E", "/#", "", std::nullopt},
        ReportCase{"CompactFormTaken", "5130.00N", "00010.00W", "/#", "", "!5130.00N/00010.00W#"},
        ReportCase{"SymbolMissing", "51.30.00N", "000.10.00W", "", "", std::nullopt},
        ReportCase{"SymbolTableUnknown", "51.30.00N", "000.10.00W", "x#", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct BeaconLineCase {
    const char* name;
    std::string value;  // of "Beacon n="
    std::string result; // the information field, or the reason it is refused
    // Left empty in the rows that are refused, as the test returns before it looks at this.
    std::string decoded = {}; // a line of decode_aprs's reading
    int every = 0, port = 0;
    std::string path = {};
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct; failures then show the line's text instead of the raw bytes of the object.
void PrintTo(const BeaconLineCase& c, std::ostream* os)
{
    *os << c.value;
}

class BeaconLines : public ::testing::TestWithParam<BeaconLineCase> {};

TEST_P(BeaconLines, GiveTheirReportOrTheReason)
{
    const BeaconLineCase& c = GetParam();
    DigiSettings s; // the station at 51.30.00N 000.10.00W, a digipeater
    s.Latitude = "51.30.00N";
    s.Longitude = "000.10.00W";
    s.BeaconSymbol = "/#";
    // A fixed time makes the object's timestamp predictable: day 02 at 20:05 gives 022005z, and
    // the 59 seconds do not appear.
    const QDateTime utc(QDate(2027, 1, 2), QTime(20, 5, 59), Qt::UTC);
    std::string why;
    const auto line = parseBeaconLine(c.value, why);
    // Either step can refuse. If the line does not parse, the second step is not run, and why
    // still holds the parser's reason.
    const auto info = line ? beaconInfo(*line, s, utc, why) : std::nullopt;
    // One comparison serves both kinds of row: the report if there is one, otherwise the reason.
    EXPECT_EQ(info.value_or(why), c.result);
    // Past this point line is known to hold a value, since info is only made from a parsed line.
    if (!info)
        return;
    EXPECT_EQ(line->every, c.every);
    EXPECT_EQ(line->port, c.port);
    EXPECT_EQ(line->path, c.path);
    // Comes after the checks that need no other program, so a machine without decode_aprs still
    // tests the text, interval, port and path.
    if (QStandardPaths::findExecutable(QStringLiteral("decode_aprs")).isEmpty())
        GTEST_SKIP() << "decode_aprs (Dire Wolf) is not installed: the report is not checked against a reader";
    const std::string decoded = test::decodeAprs({*info});
    EXPECT_NE(decoded.find(c.decoded), std::string::npos) << decoded;
    // The decoder can print the expected line and still complain about another part of the report.
    EXPECT_EQ(decoded.find("ERROR"), std::string::npos) << decoded;
}

// An object's name is filled up to 9 characters, so QQ1AB-R is followed by two blanks. The values
// of comment= and status= may contain blanks and run to the end of the line. What a line leaves
// out comes from the station's settings, as the position and symbol do in PositionOfTheStation, or
// reads as port 0 and an empty path. The limits are tried one step beyond: 1441 minutes, port 101
// and a comment of 44 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, BeaconLines,
    ::testing::Values(
        BeaconLineCase{"RepeaterObject",
                       "every=30 port=1 path=WIDE2-1 object=QQ1AB-R lat=51.31.20N lon=000.12.00W symbol=/r "
                       "comment=145.500MHz T088 R5k",
                       ";QQ1AB-R  *022005z5131.20N/00012.00Wr145.500MHz T088 R5k",
                       "Object, \"QQ1AB-R\", Repeater, Experimental\nN 51 31.2000, W 000 12.0000, 145.500 MHz", 30, 1,
                       "WIDE2-1"},
        BeaconLineCase{"PositionOfTheStation", "every=60 comment=Hilltop digi", "!5130.00N/00010.00W#Hilltop digi",
                       "Position, DIGI (white center), Experimental\nN 51 30.0000, W 000 10.0000", 60},
        BeaconLineCase{"PositionElsewhere", "  every=20   lat=51.29.00N  lon=000.05.30E symbol=\\a  ",
                       "!5129.00N\\00005.30Ea",
                       "Position, ARRL, ARES, WinLINK, Experimental\nN 51 29.0000, E 000 05.3000", 20},
        BeaconLineCase{"Status", "every=120 path=WIDE1-1,WIDE2-1 status=Kestrin digi: QQ1AB-1 | net at 8 pm",
                       "status= is not up to 62 printable characters without | or ~"},
        BeaconLineCase{"StatusWithBlanks", "every=120 path=wide1-1,WIDE2-1 status=Kestrin digi, net on 8 pm",
                       ">Kestrin digi, net on 8 pm", "Status Report", 120, 0, "WIDE1-1,WIDE2-1"},
        BeaconLineCase{"NoInterval", "port=0 status=x", "every= (minutes) is missing"},
        BeaconLineCase{"IntervalOverADay", "every=1441 status=x", "every=1441 is not a whole number of minutes from 1 to 1440"},
        BeaconLineCase{"IntervalNotANumber", "every=half status=x", "every=half is not a whole number of minutes from 1 to 1440"},
        BeaconLineCase{"PortTooHigh", "every=10 port=101 status=x", "port=101 is not a port index from 0 to 100"},
        BeaconLineCase{"NotKeyValue", "every=10 hello", "\"hello\" is not key=value"},
        BeaconLineCase{"UnknownKey", "every=10 freq=145.500",
                       "the key freq= is unknown (every, port, path, object, lat, lon, symbol, comment, status)"},
        BeaconLineCase{"KeyTwice", "every=10 every=20 status=x", "every= is given twice"},
        BeaconLineCase{"PathNotCallsigns", "every=10 path=WIDE2-2,THISISTOOLONG status=x",
                       "path=WIDE2-2,THISISTOOLONG is not up to 8 callsigns or aliases such as WIDE1-1,WIDE2-1"},
        BeaconLineCase{"PathMarkedUsed", "every=10 path=WIDE2* status=x",
                       "path=WIDE2* is not up to 8 callsigns or aliases such as WIDE1-1,WIDE2-1"},
        BeaconLineCase{"ObjectNameTooLong", "every=10 object=QQ1AB-RPT10", "object=QQ1AB-RPT10 is not a name of 1 to 9 characters"},
        BeaconLineCase{"StatusWithAPosition", "every=10 lat=51.30.00N lon=000.10.00W status=x",
                       "status= is a report of its own, without object=, lat=, lon=, symbol= or comment="},
        BeaconLineCase{"HalfAPosition", "every=10 lon=000.10.00W", "lat= and lon= go together"},
        BeaconLineCase{"PositionNotInItsForm", "every=10 lat=51.5 lon=0.1",
                       "the position 51.5 0.1 or the symbol /# is not in its form: 51.30.00N 000.10.00W and a table and "
                       "code such as /#"},
        BeaconLineCase{"SymbolNotInItsForm", "every=10 symbol=r",
                       "the position 51.30.00N 000.10.00W (the station's) or the symbol r is not in its form: 51.30.00N "
                       "000.10.00W and a table and code such as /#"},
        BeaconLineCase{"CommentTooLong", "every=10 comment=" + std::string(44, 'c'),
                       "comment= is not up to 43 printable characters without | or ~"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AprsBeaconTest : ::testing::Test, test::RecordsFixture {
    // Shared by beacon and messages, so its frames are in the order the two sent them; declared
    // first because both are constructed with it.
    test::RecordingSender sender;
    test::RecordingMonitor monitor;
    AprsBeacon beacon{ctx.tracer, ctx.settings, sender};
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};

    AprsBeaconTest()
    {
        DigiSettings& s = ctx.settings;
        s.Callsign = "QQ0ME";
        // The blanks are deliberate: frames must leave as QQ0ME-1 without them, as the path with
        // blanks in a later test must too.
        s.SubAlias = " QQ0ME-1 ";
        s.DigiTxPath = "WIDE2-2";
        // An index from 0: frames sent with it carry Port 2.
        s.DigiTxPort = 1;
        s.DigiTxInterval = 10;
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        s.BeaconSymbol = "/#";
    }

    // Both minute ticks, as the station's tmrTx runs them.
    void minutes(int n)
    {
        for (int i = 0; i < n; ++i) {
            messages.tmrTx_Timer();
            beacon.tmrTx_Timer();
        }
    }
};

TEST_F(AprsBeaconTest, OffWhileTheIntervalIsNotSet)
{
    beacon.connected();
    // With an interval of 10, twenty ticks give two rounds of two messages each.
    minutes(20);
    // Only the digi-to-digi messages, as without the option.
    ASSERT_EQ(sender.frames.size(), 4u);
    for (const SentFrame& f : sender.frames)
        EXPECT_TRUE(f.Data.starts_with("{{")) << f.Data;
}

TEST_F(AprsBeaconTest, SentAtConnectAndEveryInterval)
{
    DigiSettings& s = ctx.settings;
    s.BeaconInterval = 3;
    s.BeaconComment = "Hilltop";
    s.BeaconPath = " WIDE2-1 ";
    const SentFrame expected{"QQ0ME-1", "APZKES", "WIDE2-1", "!5130.00N/00010.00W#Hilltop", 2, "U"};

    beacon.connected();
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0], expected);
    sender.frames.clear();
    // Integer division gives the expected count: none at ticks 1 and 2, one from tick 3, two from
    // tick 6. The beacon sent at connect was cleared above and is not in it.
    for (int tick = 1; tick <= 7; ++tick) {
        beacon.tmrTx_Timer();
        EXPECT_EQ(sender.frames.size(), static_cast<size_t>(tick / 3)) << "tick " << tick;
    }
    EXPECT_EQ(sender.frames.back(), expected);
    EXPECT_EQ(errorLogText(), "");

    // A reconnect beacons only when an interval has passed since the last one.
    sender.frames.clear();
    // The last beacon left at tick 6 and the loop ended at tick 7, so just one minute of the three
    // has passed.
    beacon.connected();
    EXPECT_TRUE(sender.frames.empty());
    beacon.tmrTx_Timer();
    beacon.tmrTx_Timer();
    // The two ticks complete the interval. Together with this reconnect they must give one beacon,
    // not one each.
    beacon.connected();
    EXPECT_EQ(sender.frames.size(), 1u);
}

// The beacon and the digi-to-digi messages go out on port 2 under that port's names, where set.
struct PortNamesCase {
    const char* name;
    // Run on the fixture's settings, so a row changes only the names it is about and keeps the
    // station's own for the rest.
    std::function<void(DigiSettings&)> names;
    std::string from;       // of every frame sent
    size_t digiMessages;    // "{{" frames among them
};

// AprsBeaconTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OwnFramesOnAPort : public AprsBeaconTest, public ::testing::WithParamInterface<PortNamesCase> {};

TEST_P(OwnFramesOnAPort, GoUnderThatPortsNames)
{
    // The same as the interval of the digi-to-digi messages, so ten ticks bring one round of both.
    ctx.settings.BeaconInterval = 10;
    // Has to come before connected(), whose beacon already carries the name.
    GetParam().names(ctx.settings);
    beacon.connected();
    minutes(10);
    size_t digiMessages = 0;
    for (const SentFrame& f : sender.frames) {
        EXPECT_EQ(f.From, GetParam().from) << f.Data;
        EXPECT_EQ(f.Port, 2) << f.Data;
        digiMessages += f.Data.starts_with("{{") ? 1 : 0;
    }
    EXPECT_EQ(sender.frames.size(), 2 + digiMessages); // the beacon at connect and after ten minutes
    EXPECT_EQ(digiMessages, GetParam().digiMessages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnFramesOnAPort,
    ::testing::Values(PortNamesCase{"ItsOwnSubAlias",
                                    [](DigiSettings& s) {
                                        // These lists are indexed by the port number itself,
                                        // unlike DigiTxPort: entry 1 belongs to port 1 and entry 2
                                        // to port 2. Using the index 1 here by mistake would send
                                        // as QQ0ME-7.
                                        s.PortSubAlias[1] = "QQ0ME-7";
                                        s.PortSubAlias[2] = " QQ0ME-2 ";
                                    },
                                    "QQ0ME-2", 2},
                      PortNamesCase{"AnotherPortsNamesLeftAlone",
                                    [](DigiSettings& s) {
                                        s.PortSubAlias[1] = "QQ0ME-7";
                                        // The same call as the station's SubAlias. If port 1's
                                        // callsign were used for port 2, the two names would be
                                        // one call and the two messages would not be sent.
                                        s.PortCallsign[1] = "QQ0ME-1";
                                    },
                                    "QQ0ME-1", 2},
                      // As with the station's names: no digi-to-digi messages while the two are one call.
                      PortNamesCase{"ItsSubAliasItsCallsign",
                                    [](DigiSettings& s) {
                                        s.PortSubAlias[2] = "QQ0ME-2";
                                        // Only the digi-to-digi messages stop; the two beacons
                                        // still go out as QQ0ME-2.
                                        s.PortCallsign[2] = "QQ0ME-2";
                                    },
                                    "QQ0ME-2", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AprsBeaconTest, PositionNotInItsFormIsReportedNotSent)
{
    ctx.settings.BeaconInterval = 1;
    // Fits neither the dotted nor the compact form, so no report can be built and the beacon due
    // at connect is logged instead of sent.
    ctx.settings.Latitude = "somewhere";
    beacon.connected();
    EXPECT_TRUE(sender.frames.empty());
    const std::string log = errorLogText();
    EXPECT_NE(log.find("APRS beacon not sent"), std::string::npos) << log;
    EXPECT_NE(log.find("Entry frmMain | SendBeacon"), std::string::npos) << log;
}

} // namespace
