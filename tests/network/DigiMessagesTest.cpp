// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/DigiMessages.h"

#include "support/RecordsFixture.h"
#include "support/RecordingSender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace kestrin;
using test::SentFrame;

namespace {

// Drives DigiMessages through its sending methods, its timer and ActionCommands, and checks what
// comes out: frames caught by a recording sender, the note left in the packet, the monitor lines,
// the error log and the changed settings and table. A received payload goes to ActionCommands,
// which may change ctx.settings or a row of ctx.digiFrom and announce the new state with a
// position frame followed by a list of digis. The later fixtures add a shared key, after which on,
// off and shutdown commands need a proof bound to sender, destination, command and minute, and
// each proof works once. Time comes from the fixture's clock, so intervals, rate limits and proofs
// depend on when a test advances it.
const std::string Pos = "{{P51.30.00N,000.10.00W";

struct DigiMessagesTest : ::testing::Test, test::RecordsFixture {
    test::RecordingSender sender;
    test::RecordingMonitor monitor;
    // Declared after the sender and monitor it is given, since members are built in order of
    // declaration. The tests change ctx.settings and ctx.digiFrom after this point and rely on the
    // object seeing those changes.
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};
    Packet packet;

    DigiMessagesTest()
    {
        DigiSettings& s = ctx.settings;
        s.Enabled = true;
        s.Callsign = "QQ0ME";
        s.SubAlias = "QQ0ME-1";
        s.DigiTxPath = "WIDE2-2";
        // The port setting is one less than the port number in a frame: 1 here goes out as port 2
        // in the Layouts table.
        s.DigiTxPort = 1;
        // Counted in timer ticks: with 10, a beacon goes out on every tenth call of tmrTx_Timer.
        s.DigiTxInterval = 10;
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        // Senders whose on, off and shutdown commands are obeyed. The match is exact, with case
        // and SSID, so neither qq5op nor QQ5OP-1 passes for the first one.
        s.RemoteCommandFrom = {"QQ5OP", "QQ6OP-2"};
        // The one known digipeater, not marked. Reports from other stations have no row to be
        // stored in.
        ctx.digiFrom[0].DigiFrom = "QQ1AB-1";
    }

    std::vector<std::string> sentData() const
    {
        std::vector<std::string> data;
        for (const SentFrame& frame : sender.frames)
            data.push_back(frame.Data);
        return data;
    }
};

} // namespace

// ---- layouts

struct LayoutCase {
    const char* name;
    // Runs after the common settings are made and before the send, so a case can override them.
    std::function<void(DigiSettings&, DigiFromTable&)> setUp;
    std::function<void(DigiMessages&)> send;
    SentFrame frame;
};

class Layouts : public DigiMessagesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, ByteForByte)
{
    // The blanks test trimming: the source call loses them in each layout, while the path loses
    // them in position, request and info frames but is sent as stored with a remote command.
    ctx.settings.SubAlias = "  QQ0ME-1 ";
    ctx.settings.DigiTxPath = " WIDE1-1,WIDE2-1  ";
    GetParam().setUp(ctx.settings, ctx.digiFrom);
    GetParam().send(messages);
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0], GetParam().frame);
    EXPECT_EQ(errorLogText(), "");
}

const auto noSetUp = [](DigiSettings&, DigiFromTable&) {};
// Both neighbouring names are set so that a wrong index shows. The frame leaves on port 2 and must
// carry name 2, trimmed, although DigiTxPort itself holds 1.
const auto secondPortNamed = [](DigiSettings& s, DigiFromTable&) {
    s.PortSubAlias[1] = "QQ0ME-7";
    s.PortSubAlias[2] = " QQ0ME-2";
};

INSTANTIATE_TEST_SUITE_P(
    Table, Layouts,
    ::testing::Values(
        LayoutCase{"Pos", noSetUp, [](DigiMessages& m) { m.SendPos(); },
                   {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", Pos, 2, "U"}},
        LayoutCase{"EmptyPos",
                   [](DigiSettings& s, DigiFromTable&) {
                       // With both coordinates empty the separating comma is still sent, which
                       // leaves the body as a bare "{{P,".
                       s.Latitude.clear();
                       s.Longitude.clear();
                   },
                   [](DigiMessages& m) { m.SendPos(); }, {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", "{{P,", 2, "U"}},
        LayoutCase{"RequestInfo", noSetUp, [](DigiMessages& m) { m.SendRequestInfo(); },
                   {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", "{{CREQINFO", 2, "U"}},
        LayoutCase{"InfoNoneMarked", noSetUp, [](DigiMessages& m) { m.SendDigiInfo(); },
                   {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", "{{CDIGIS,Enabled - ", 2, "U"}},
        LayoutCase{"InfoTwoMarked",
                   [](DigiSettings&, DigiFromTable& t) {
                       t[1].DigiFrom = "QQ2CD";
                       t[2].DigiFrom = "QQ3EF";
                       // Row 1 stays unmarked, so QQ2CD is left out of the list while the calls on
                       // either side of it appear in row order.
                       t[0].bDigiFrom = t[2].bDigiFrom = true;
                   },
                   [](DigiMessages& m) { m.SendDigiInfo(); },
                   {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", "{{CDIGIS,Enabled - ,QQ1AB-1,QQ3EF", 2, "U"}},
        LayoutCase{"InfoDisabledWithMarkedUnusedEntry",
                   [](DigiSettings& s, DigiFromTable& t) {
                       s.Enabled = false;
                       t[0].bDigiFrom = true;
                       // A marked row adds a comma and its call even when the call is empty. Row
                       // 100 therefore shows up as the comma at the end of the expected text.
                       t[100].bDigiFrom = true;
                   },
                   [](DigiMessages& m) { m.SendDigiInfo(); },
                   {"QQ0ME-1", "CQ", "WIDE1-1,WIDE2-1", "{{CDIGIS,Disabled - ,QQ1AB-1,", 2, "U"}},
        LayoutCase{"RemoteOffKeepsStoredPath", noSetUp,
                   [](DigiMessages& m) { m.SendRemoteCommand("QQ9ZZ", DigiMessages::RemoteCommand::DigiOff); },
                   {"QQ0ME-1", "QQ9ZZ", " WIDE1-1,WIDE2-1  ", "{{CDIGI OFF", 2, "U"}},
        LayoutCase{"RemoteOn", noSetUp,
                   [](DigiMessages& m) { m.SendRemoteCommand("QQ9ZZ", DigiMessages::RemoteCommand::DigiOn); },
                   {"QQ0ME-1", "QQ9ZZ", " WIDE1-1,WIDE2-1  ", "{{CDIGI ON", 2, "U"}},
        LayoutCase{"RemoteShutdown", noSetUp,
                   [](DigiMessages& m) { m.SendRemoteCommand("QQ9ZZ", DigiMessages::RemoteCommand::Shutdown); },
                   {"QQ0ME-1", "QQ9ZZ", " WIDE1-1,WIDE2-1  ", "{{CSHUTDOWN", 2, "U"}},
        // Sent on port 2: that port's SubAlias, not port 1's.
        LayoutCase{"PosUnderItsPortsName", secondPortNamed, [](DigiMessages& m) { m.SendPos(); },
                   {"QQ0ME-2", "CQ", "WIDE1-1,WIDE2-1", Pos, 2, "U"}},
        LayoutCase{"RemoteCommandUnderItsPortsName", secondPortNamed,
                   [](DigiMessages& m) { m.SendRemoteCommand("QQ9ZZ", DigiMessages::RemoteCommand::DigiOn); },
                   {"QQ0ME-2", "QQ9ZZ", " WIDE1-1,WIDE2-1  ", "{{CDIGI ON", 2, "U"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- received messages

struct CommandCase {
    const char* name;
    std::string from, to, data;
    bool enabledBefore;
    bool enabledAfter;
    // The note written to the packet, empty when the message is ignored.
    std::string message;
    // The payloads sent in answer, in order; an announcement is the position first and then the
    // digi list.
    std::vector<std::string> sent;
    bool shutdown;
};

class Commands : public DigiMessagesTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, ObeyOrRefuse)
{
    const CommandCase& c = GetParam();
    ctx.settings.Enabled = c.enabledBefore;
    messages.ActionCommands(packet, c.from, c.to, c.data);
    EXPECT_EQ(ctx.settings.Enabled, c.enabledAfter);
    EXPECT_EQ(packet.Message, c.message);
    EXPECT_EQ(sentData(), c.sent);
    EXPECT_EQ(messages.ShutdownRequested, c.shutdown);
    // A command ignored here leaves no trace: nothing on the monitor, nothing in the log. Only
    // with a key set, or for a rate-limited request, is a refusal reported.
    EXPECT_TRUE(monitor.lines.empty());
    EXPECT_EQ(errorLogText(), "");
}

const std::vector<std::string> none;
// Copies Pos, so it has to be defined below it: objects at file scope are initialized in the order
// they stand in.
const std::vector<std::string> announceOff{Pos, "{{CDIGIS,Disabled - "};
const std::vector<std::string> announceOn{Pos, "{{CDIGIS,Enabled - "};

// Without a key, on, off and shutdown need the exact SubAlias as destination and a listed sender;
// the Callsign or CQ will not do. REQINFO is answered for an unlisted sender too, even while
// digipeating is off. The command word may be in either case, but the type letter after the braces
// must be a capital C or P. Text after a comma is ignored for DIGI OFF. A shutdown only raises its
// flag and announces nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    ::testing::Values(
        CommandCase{"Off", "QQ5OP", "QQ0ME-1", "{{CDIGI OFF", true, false, "Digi Command - Digi Disabled by QQ5OP", announceOff, false},
        CommandCase{"OffSecondListed", "QQ6OP-2", "QQ0ME-1", "{{CDIGI OFF", true, false, "Digi Command - Digi Disabled by QQ6OP-2", announceOff, false},
        CommandCase{"OffLowerCaseBody", "QQ5OP", "QQ0ME-1", "{{Cdigi off", true, false, "Digi Command - Digi Disabled by QQ5OP", announceOff, false},
        CommandCase{"OffArgumentIgnored", "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,XYZ", true, false, "Digi Command - Digi Disabled by QQ5OP", announceOff, false},
        CommandCase{"On", "QQ5OP", "QQ0ME-1", "{{CDIGI ON", false, true, "Digi Command - Digi Enabled by QQ5OP", announceOn, false},
        CommandCase{"OffToCallsign", "QQ5OP", "QQ0ME", "{{CDIGI OFF", true, true, "", none, false},
        CommandCase{"OffToCq", "QQ5OP", "CQ", "{{CDIGI OFF", true, true, "", none, false},
        CommandCase{"OffUnlisted", "QQ7XY", "QQ0ME-1", "{{CDIGI OFF", true, true, "", none, false},
        CommandCase{"OffListedCaseDiffers", "qq5op", "QQ0ME-1", "{{CDIGI OFF", true, true, "", none, false},
        CommandCase{"OffListedSsidDiffers", "QQ5OP-1", "QQ0ME-1", "{{CDIGI OFF", true, true, "", none, false},
        CommandCase{"OnUnlisted", "QQ7XY", "QQ0ME-1", "{{CDIGI ON", false, false, "", none, false},
        CommandCase{"LowerTypeLetter", "QQ5OP", "QQ0ME-1", "{{cDIGI OFF", true, true, "", none, false},
        CommandCase{"Shutdown", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN", true, true, "Digi Command - Digi shutdown by QQ5OP", none, true},
        CommandCase{"ShutdownToCallsign", "QQ5OP", "QQ0ME", "{{CSHUTDOWN", true, true, "", none, false},
        CommandCase{"ShutdownUnlisted", "QQ7XY", "QQ0ME-1", "{{CSHUTDOWN", true, true, "", none, false},
        CommandCase{"ShutdownLowerTypeLetter", "QQ5OP", "QQ0ME-1", "{{cSHUTDOWN", true, true, "", none, false},
        CommandCase{"ReqInfoFromAnyone", "QQ7XY", "CQ", "{{CREQINFO", true, true, "", announceOn, false},
        CommandCase{"ReqInfoWhileDisabled", "QQ7XY", "QQ0ME-1", "{{Creqinfo", false, false, "", announceOff, false},
        CommandCase{"Digis", "QQ7XY", "CQ", "{{CDIGIS,Enabled - ,QQ9ZZ", true, true, "Digi Command - Active digis from QQ7XY", none, false},
        CommandCase{"Position", "QQ7XY", "CQ", "{{P51.30.00N,000.10.00W", true, true, "Digi Command -  Digi position QQ7XY", none, false},
        CommandCase{"LowerPositionLetter", "QQ1AB-1", "CQ", "{{p51.30.00N,000.10.00W", true, true, "", none, false},
        CommandCase{"UnknownCommand", "QQ5OP", "QQ0ME-1", "{{CREBOOT", true, true, "", none, false},
        CommandCase{"EmptyCommand", "QQ5OP", "QQ0ME-1", "{{C", true, true, "", none, false},
        CommandCase{"PlainTextToSubAlias", "QQ5OP", "QQ0ME-1", "DIGI OFF", true, true, "", none, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DigiMessagesTest, EmptyAllowListObeysNobody)
{
    // An empty list means that nobody is allowed, not that the check is off.
    ctx.settings.RemoteCommandFrom.clear();
    for (const char* data : {"{{CDIGI OFF", "{{CSHUTDOWN"})
        messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", data);
    EXPECT_TRUE(ctx.settings.Enabled);
    EXPECT_FALSE(messages.ShutdownRequested);
    EXPECT_EQ(packet.Message, "");
    EXPECT_TRUE(sender.frames.empty());
}

TEST_F(DigiMessagesTest, RemoteOffResetsTheBeaconCount)
{
    // The announcement after DIGI OFF goes through tmrTx_Timer, which zeroes the count when it
    // beacons. The next regular beacon is then a full interval away instead of three ticks.
    messages.DigiTxCount = 7;
    messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", "{{CDIGI OFF");
    EXPECT_EQ(messages.DigiTxCount, 0);
}

TEST_F(DigiMessagesTest, DigisReportIsKeptForAKnownDigipeater)
{
    messages.ActionCommands(packet, "QQ1AB-1", "CQ", "{{CDIGIS,Enabled - ,QQ9ZZ");
    EXPECT_EQ(packet.Message, "Digi Command - Active digis from QQ1AB-1");
    // The command text is put in capitals before it is stored, so "Enabled" comes back as
    // "ENABLED". What is kept starts after the comma that follows DIGIS.
    EXPECT_EQ(ctx.digiFrom[0].DigiingFrom, "ENABLED - ,QQ9ZZ");

    // A report from a station without a row is still noted in the packet, but it neither creates a
    // row nor touches the known one.
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CDIGIS,Enabled - ,QQ8YY");
    EXPECT_EQ(ctx.digiFrom[0].DigiingFrom, "ENABLED - ,QQ9ZZ");
    EXPECT_TRUE(ctx.digiFrom[1].DigiFrom.empty());
    EXPECT_TRUE(ctx.digiFrom[1].DigiingFrom.empty());
}

struct PositionCase {
    std::string data, lat, lon;
};

class PositionMessages : public DigiMessagesTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionMessages, StoredCompactForAKnownDigipeater)
{
    // Moves the clock off its starting time, so that the 12:00:05 below proves the position
    // message itself refreshed the last-heard time.
    clock.advance(5);
    messages.ActionCommands(packet, "QQ1AB-1", "CQ", GetParam().data);
    EXPECT_EQ(packet.Message, "Digi Command -  Digi position QQ1AB-1");
    EXPECT_EQ(ctx.digiFrom[0].DigiFromLat, GetParam().lat);
    EXPECT_EQ(ctx.digiFrom[0].DigiFromLon, GetParam().lon);
    EXPECT_EQ(ctx.digiFrom[0].DigiFromLast, "2026-12-21 12:00:05");
    EXPECT_EQ(errorLogText(), "");
}

// The results fit fixed columns: nine characters of latitude, one skipped, then the longitude. A
// dot is dropped only where the full form has its first one. So 51.30.00N becomes 5130.00N, while
// the short 5.30.00N, has a 3 in that column, stays whole and takes the comma with it. The
// longitude then starts one character late, and .10.00W becomes .1000W.
INSTANTIATE_TEST_SUITE_P(Table, PositionMessages,
                         ::testing::Values(PositionCase{"{{P51.30.00N,000.10.00W", "5130.00N", "00010.00W"},
                                           // short or odd messages are stored as extracted
                                           PositionCase{"{{P5.30.00N,0.10.00W", "5.30.00N,", ".1000W"},
                                           PositionCase{"{{P51.3", "513", ""}, PositionCase{"{{P", "", ""}));

TEST_F(DigiMessagesTest, PositionFromUnknownStationOnlyNotes)
{
    messages.ActionCommands(packet, "QQ7XY", "CQ", Pos);
    EXPECT_EQ(packet.Message, "Digi Command -  Digi position QQ7XY");
    for (const DigiFromEntry& entry : ctx.digiFrom)
        EXPECT_TRUE(entry.DigiFromLat.empty());
}

TEST_F(DigiMessagesTest, InfoRequestsAreAnsweredAtMostEveryThirtySeconds)
{
    const std::vector<std::string> answer{Pos, "{{CDIGIS,Enabled - "};
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CREQINFO");
    EXPECT_EQ(sentData(), answer);

    sender.frames.clear();
    // The limit is shared by all senders: QQ8ZZ is refused because QQ7XY was answered 29 seconds
    // before. The refusal goes to the monitor and leaves the packet without a note.
    clock.advance(29);
    messages.ActionCommands(packet, "QQ8ZZ", "CQ", "{{CREQINFO");
    EXPECT_TRUE(sender.frames.empty());
    EXPECT_EQ(packet.Message, "");
    ASSERT_EQ(monitor.lines.size(), 1u);
    EXPECT_NE(monitor.lines[0].find("QQ8ZZ"), std::string::npos) << monitor.lines[0];
    EXPECT_NE(monitor.lines[0].find("not answered"), std::string::npos) << monitor.lines[0];
    EXPECT_NE(monitor.lines[0].find("rate limit"), std::string::npos) << monitor.lines[0];

    // The window runs from the last answer, not from the refused request.
    clock.advance(1);
    messages.ActionCommands(packet, "QQ8ZZ", "CQ", "{{CREQINFO");
    EXPECT_EQ(sentData(), answer);
    EXPECT_EQ(monitor.lines.size(), 1u);
}

TEST_F(DigiMessagesTest, InfoRequestAnsweredAfterTheClockWasSetBack)
{
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CREQINFO");
    // After the clock goes back an hour the last answer lies in the future. Waiting for it to be
    // 30 seconds old would silence the station for over an hour, so the request is answered at
    // once, making four frames in all.
    clock.advance(-3600);
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CREQINFO");
    EXPECT_EQ(sender.frames.size(), 4u);
}

// ---- the beacon timer

TEST_F(DigiMessagesTest, BeaconsAtConnectAndEveryIntervalTicks)
{
    // Far above the interval of 10, so the first tick is already due. That beacon brings the count
    // back to 0.
    messages.DigiTxCount = 999; // as the connect handler sets it
    messages.tmrTx_Timer();
    EXPECT_EQ(sentData(), (std::vector<std::string>{Pos, "{{CDIGIS,Enabled - "}));

    std::vector<int> beaconTicks;
    // From a count of 0, ticks 10 and 20 reach the interval and beacon; the remaining five ticks
    // leave the count at 5.
    for (int tick = 1; tick <= 25; ++tick) {
        sender.frames.clear();
        messages.tmrTx_Timer();
        if (!sender.frames.empty()) {
            EXPECT_EQ(sentData(), (std::vector<std::string>{Pos, "{{CDIGIS,Enabled - "})) << tick;
            beaconTicks.push_back(tick);
        }
    }
    EXPECT_EQ(beaconTicks, (std::vector<int>{10, 20}));
    EXPECT_EQ(messages.DigiTxCount, 5);
}

TEST_F(DigiMessagesTest, NoBeaconsWhenSubAliasIsTheCallsign)
{
    // A SubAlias equal to the Callsign stops the timer's beacons but not its counting: 999 plus 30
    // ticks gives 1029. A beacon is therefore due at once when the name is changed.
    ctx.settings.SubAlias = ctx.settings.Callsign;
    messages.DigiTxCount = 999;
    for (int tick = 0; tick < 30; ++tick)
        messages.tmrTx_Timer();
    EXPECT_TRUE(sender.frames.empty());
    EXPECT_EQ(messages.DigiTxCount, 1029);

    // An information request is answered even so, as the check on the name belongs to the timer
    // alone.
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CREQINFO");
    EXPECT_EQ(sentData(), (std::vector<std::string>{Pos, "{{CDIGIS,Enabled - "}));
}

TEST_F(DigiMessagesTest, EmptyPositionResetsTheCountAndSendsNothing)
{
    // One empty coordinate is enough to hold back the whole beacon, the digi list included. The
    // count still starts again, so the next try comes after a full interval.
    ctx.settings.Latitude.clear();
    messages.DigiTxCount = 999;
    messages.tmrTx_Timer();
    EXPECT_EQ(messages.DigiTxCount, 0);
    EXPECT_TRUE(sender.frames.empty());

    // The answer to a request has no such check and sends the position with its empty latitude.
    messages.ActionCommands(packet, "QQ7XY", "CQ", "{{CREQINFO");
    EXPECT_EQ(sentData(), (std::vector<std::string>{"{{P,000.10.00W", "{{CDIGIS,Enabled - "}));
}

TEST_F(DigiMessagesTest, CountHoldsAtItsTop)
{
    ctx.settings.SubAlias = ctx.settings.Callsign;
    // One step below the top: the first tick reaches 32767 and the next two leave it there, with
    // no overflow and no logged error. Equal names keep a beacon from resetting the count
    // meanwhile.
    messages.DigiTxCount = 32766;
    for (int tick = 0; tick < 3; ++tick)
        messages.tmrTx_Timer();
    EXPECT_EQ(messages.DigiTxCount, 32767);
    EXPECT_EQ(errorLogText(), "");

    ctx.settings.SubAlias = "QQ0ME-1"; // the top still counts as due
    messages.tmrTx_Timer();
    EXPECT_EQ(messages.DigiTxCount, 0);
    EXPECT_EQ(sender.frames.size(), 2u);
}

// ---- failures

struct FailureCase {
    const char* name;
    std::function<void(DigiMessages&, Packet&)> run;
    // Expected in this order in the log, with no further report after the last.
    std::vector<std::string> sequences; // one calling sequence per report
};

class SendFailures : public DigiMessagesTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SendFailures, AreLoggedUnderTheSendingProcedure)
{
    sender.failing = true;
    EXPECT_NO_THROW(GetParam().run(messages, packet));
    const std::string log = errorLogText();
    // The search goes on from the end of the previous match, so the reports must come in the order
    // given, and the check after the loop can find one too many.
    size_t at = 0;
    for (const std::string& sequence : GetParam().sequences) {
        at = log.find(sequence, at);
        ASSERT_NE(at, std::string::npos) << sequence << "\n" << log;
        at += sequence.size();
    }
    EXPECT_EQ(log.find("Calling sequence", at), std::string::npos) << log;
    // A failed send is written to the log text only; it must not appear among these records as
    // well.
    EXPECT_TRUE(ctx.errors.records().empty());
}

// The numbered lines run from the outermost procedure inwards. Timer and RemoteOff expect two
// reports each, which shows that a failed position does not stop the digi list from being tried.
// RemoteOff also shows the route of the announcement, from ActionCommands through tmrTx_Timer to
// the senders.
INSTANTIATE_TEST_SUITE_P(
    Table, SendFailures,
    ::testing::Values(
        FailureCase{"SendPos", [](DigiMessages& m, Packet&) { m.SendPos(); },
                    {"Entry frmMain | SendPos\n\nError Localisation :\n\tForm caption : frmMain\n\tProcedure : SendPos\n\n"
                     "Calling sequence  :\n\t1 : SendPos\n"}},
        FailureCase{"SendRequestInfo", [](DigiMessages& m, Packet&) { m.SendRequestInfo(); },
                    {"Calling sequence  :\n\t1 : SendRequestInfo\n"}},
        FailureCase{"SendDigiInfo", [](DigiMessages& m, Packet&) { m.SendDigiInfo(); },
                    {"Calling sequence  :\n\t1 : SendDigiInfo\n"}},
        FailureCase{"Timer",
                    [](DigiMessages& m, Packet&) {
                        m.DigiTxCount = 999;
                        m.tmrTx_Timer();
                    },
                    {"Calling sequence  :\n\t1 : tmrTx_Timer\n\t2 : SendPos\n",
                     "Calling sequence  :\n\t1 : tmrTx_Timer\n\t2 : SendDigiInfo\n"}},
        FailureCase{"RemoteOff",
                    [](DigiMessages& m, Packet& p) { m.ActionCommands(p, "QQ5OP", "QQ0ME-1", "{{CDIGI OFF"); },
                    {"Calling sequence  :\n\t1 : ActionCommands\n\t2 : tmrTx_Timer\n\t3 : SendPos\n",
                     "Calling sequence  :\n\t1 : ActionCommands\n\t2 : tmrTx_Timer\n\t3 : SendDigiInfo\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DigiMessagesTest, RemoteOffStillTakesEffectWhenTheAnnouncementFails)
{
    // The setting changes and the note is written although both announcement frames fail, so a
    // dead link cannot keep the digipeater on.
    sender.failing = true;
    messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", "{{CDIGI OFF");
    EXPECT_FALSE(ctx.settings.Enabled);
    EXPECT_EQ(packet.Message, "Digi Command - Digi Disabled by QQ5OP");
}

// ---- proven remote commands

// Every proof below was computed with Python's hmac module, as
// hmac.new(key, message, hashlib.sha256).hexdigest()[:16].upper().
constexpr int64_t Minute = 29964240; // 2026-12-21 12:00 UTC
const std::string Key = "Kestrin key";

struct ProofCase {
    const char* name;
    std::string key, source, dest, command;
    // Whole minutes since the start of 1970 in UTC, the same count that KeyedTest turns into a
    // clock time.
    int64_t minute;
    std::string proof;
};

class KnownProofs : public ::testing::TestWithParam<ProofCase> {};

TEST_P(KnownProofs, MatchAnotherImplementation)
{
    const ProofCase& c = GetParam();
    EXPECT_EQ(remoteCommandProof(c.key, c.source, c.dest, c.command, c.minute), c.proof);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownProofs,
    ::testing::Values(ProofCase{"Shutdown", "secret", "QQ0ME-1", "QQ9DG", "SHUTDOWN", 29000000, "C1EB3BF9BD511BCE"},
                      ProofCase{"DigiOff", Key, "QQ5OP", "QQ0ME-1", "DIGI OFF", 29940480, "BFE279C576955E35"},
                      ProofCase{"DigiOn", Key, "QQ5OP", "QQ0ME-1", "DIGI ON", 29940480, "9882B8D0636107C7"},
                      ProofCase{"KeyLongerThanItsHex", "0123456789ABCDEF0123456789ABCDEF", "QQ5OP", "QQ0ME-1",
                                "SHUTDOWN", 29940479, "B0C92EFD86CA81B8"},
                      ProofCase{"Latin1Key", "\xE9t\xE9", "A", "B", "SHUTDOWN", 0, "902D8542294D11A2"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyedTest : DigiMessagesTest {
    KeyedTest()
    {
        // Setting a key is what makes ActionCommands ask for a proof; the tests above leave it
        // unset.
        ctx.settings.RemoteCommandKey = Key;
        // Exactly the start of a minute, so each advance of 60 seconds moves the proofs' minute on
        // by one.
        clock.time = QDateTime::fromSecsSinceEpoch(Minute * 60);
    }
};

struct KeyedCase {
    const char* name;
    std::string from, to, data;
    bool obeyed;
    std::string why; // in the error log when refused
};

class KeyedCommands : public KeyedTest, public ::testing::WithParamInterface<KeyedCase> {};

TEST_P(KeyedCommands, ObeyOnlyWithAValidProof)
{
    const KeyedCase& c = GetParam();
    std::vector<std::string> explained;
    // The callback hears about each command once, whether it is obeyed, refused or meant for
    // another station. The log and the packet do not cover the last of these.
    messages.explainCommands([&](const std::string& why) { explained.push_back(why); });
    messages.ActionCommands(packet, c.from, c.to, c.data);
    // Enough for this table, as its commands either shut down or turn off a digipeater that starts
    // enabled.
    const bool changed = messages.ShutdownRequested || !ctx.settings.Enabled;
    EXPECT_EQ(changed, c.obeyed);
    ASSERT_EQ(explained.size(), 1u);
    if (c.obeyed) {
        EXPECT_TRUE(packet.Message.starts_with("Digi Command - Digi ")) << packet.Message;
        EXPECT_EQ(errorLogText(), "");
        return;
    }
    EXPECT_TRUE(sender.frames.empty());
    // A command for another station is left alone without a note or a log check, which is why its
    // row has an empty reason.
    if (c.to != ctx.settings.SubAlias) {
        EXPECT_EQ(packet.Message, "");
        return;
    }
    EXPECT_EQ(packet.Message, "Digi Command - Refused from " + c.from);
    const std::string log = errorLogText();
    EXPECT_NE(log.find(c.from), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    EXPECT_NE(explained[0].find(c.why), std::string::npos) << explained[0];
    // The log must never give away the shared key, whatever the reason for the refusal.
    EXPECT_EQ(log.find(Key), std::string::npos);
}

const std::string BadProof = "fits neither";

// Proofs two minutes early or late are accepted and those three minutes off are refused. The rows
// that reuse the Shutdown proof with another command or sender show that both are part of what is
// hashed. Length is checked before value: 15 or 17 digits bring the message about 16 hexadecimal
// digits, not the one about a wrong proof. An unlisted sender is refused even with a proof that is
// right for it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyedCommands,
    ::testing::Values(
        KeyedCase{"Shutdown", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5DF", true, ""},
        KeyedCase{"DigiOff", "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,B3C666B054E7CDB5", true, ""},
        KeyedCase{"SecondListedSender", "QQ6OP-2", "QQ0ME-1", "{{CSHUTDOWN,E11AD1372A1F25F8", true, ""},
        KeyedCase{"LowerCaseProof", "QQ5OP", "QQ0ME-1", "{{Cshutdown,5eae17cfeb72b5df", true, ""},
        KeyedCase{"TwoMinutesEarly", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,0C9A44A0189501EF", true, ""},
        KeyedCase{"TwoMinutesLate", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,1C8E308AFCC2D8AC", true, ""},
        KeyedCase{"ThreeMinutesEarly", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,991AEEC2055F8D09", false, BadProof},
        KeyedCase{"ThreeMinutesLate", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,548A34F48F7CE476", false, BadProof},
        KeyedCase{"WrongKey", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,60CE20DC65FD1AD6", false, BadProof},
        KeyedCase{"WrongDestination", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,0AE4E368816323E3", false, BadProof},
        KeyedCase{"ProofOfAnotherCommand", "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,5EAE17CFEB72B5DF", false, BadProof},
        KeyedCase{"ProofOfAnotherSender", "QQ6OP-2", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5DF", false, BadProof},
        KeyedCase{"NoProof", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN", false, "no proof"},
        KeyedCase{"EmptyProof", "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,", false, "no proof"},
        KeyedCase{"TruncatedProof", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5D", false, "16 hexadecimal"},
        KeyedCase{"ProofTooLong", "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5DF0", false, "16 hexadecimal"},
        KeyedCase{"UnlistedSenderWithItsProof", "QQ7XX", "QQ0ME-1", "{{CSHUTDOWN,2CC4E80FD64FA3BF", false,
                  "not in RemoteCommandFrom"},
        KeyedCase{"ForAnotherStation", "QQ5OP", "CQ", "{{CSHUTDOWN,5EAE17CFEB72B5DF", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyedTest, AProofIsObeyedOnceThoughStillInTime)
{
    messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5DF");
    ASSERT_TRUE(messages.ShutdownRequested);
    // Cleared by hand so that a second obeyed shutdown would show.
    messages.ShutdownRequested = false;
    // Both replays come within the two minutes a proof may be late, so only the memory of used
    // proofs can refuse them.
    for (int minute = 1; minute <= 2; ++minute) {
        clock.advance(60);
        Packet again;
        messages.ActionCommands(again, "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,5EAE17CFEB72B5DF");
        EXPECT_FALSE(messages.ShutdownRequested) << "replayed " << minute << " minutes later";
        EXPECT_EQ(again.Message, "Digi Command - Refused from QQ5OP");
    }
    EXPECT_NE(errorLogText().find("used before"), std::string::npos);
    // A fresh proof of the same command and sender is obeyed.
    Packet fresh;
    // Made for the minute the clock has reached by now, two after the start. The sender and
    // command are the same as before, so it is the proof that is used up and not the sender.
    messages.ActionCommands(fresh, "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN,6676AEE59812A5BD");
    EXPECT_TRUE(messages.ShutdownRequested);
}

TEST_F(KeyedTest, RefusalsAreLoggedOncePerSenderPerMinuteAndAFewAMinuteInAll)
{
    const auto entries = [&] {
        const std::string log = errorLogText();
        size_t count = 0;
        // Each log entry holds one "Calling sequence" line, so counting those counts the entries.
        for (size_t at = log.find("Calling sequence"); at != std::string::npos; at = log.find("Calling sequence", at + 1))
            ++count;
        return count;
    };
    // The 50 texts differ, yet one entry results: the limit goes by sender and minute, not by what
    // was sent.
    for (int n = 0; n < 50; ++n)
        messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN," + std::to_string(n));
    EXPECT_EQ(entries(), 1u);
    messages.ActionCommands(packet, "QQ6OP-2", "QQ0ME-1", "{{CSHUTDOWN");
    EXPECT_EQ(entries(), 2u) << "another sender is logged in the same minute";
    clock.advance(60);
    messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", "{{CSHUTDOWN");
    EXPECT_EQ(entries(), 3u) << "the sender is logged again the next minute";

    // Forged senders by the thousand: the minute's limit, and one line that says the rest went unlogged.
    for (int n = 0; n < 8000; ++n)
        messages.ActionCommands(packet, "Q" + std::to_string(n), "QQ0ME-1", "{{CSHUTDOWN");
    // Two entries come from the first minute. In the second, QQ5OP has already taken one of the
    // allowed places, so the flood can only fill the rest, and one closing line follows.
    EXPECT_EQ(entries(), 2u + DigiMessages::RefusalsLoggedPerMinute + 1);
    EXPECT_NE(errorLogText().find("the others of this minute are not logged"), std::string::npos);
    clock.advance(60);
    // Q7999 went unlogged in the flood. One more entry now shows that both the count and the
    // closing line start afresh with the minute.
    messages.ActionCommands(packet, "Q7999", "QQ0ME-1", "{{CSHUTDOWN");
    EXPECT_EQ(entries(), 2u + DigiMessages::RefusalsLoggedPerMinute + 2) << "the next minute logs again";
    EXPECT_FALSE(messages.ShutdownRequested);
}

// The proofs obeyed, in the store's file across a restart.
struct KeptProofsTest : KeyedTest {
    // Declared before the path and the object that uses it, so the directory exists first and is
    // removed last.
    QTemporaryDir store;
    const QString file = store.filePath("UsedProofs.txt");
    // Used in place of the inherited messages object, which is given no file for its proofs.
    DigiMessages kept{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor, file};

    std::string obey(DigiMessages& station, const std::string& command)
    {
        // The proof is made for the clock's present minute, so it is right by itself and a refusal
        // must come from the memory of proofs or its file.
        const int64_t minute = ctx.clock.utcSeconds() / 60;
        Packet p;
        station.ActionCommands(p, "QQ5OP", "QQ0ME-1",
                               "{{C" + command + "," + remoteCommandProof(Key, "QQ5OP", "QQ0ME-1", command, minute));
        return p.Message;
    }
    std::string fileText() const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(none)");
    }
};

TEST_F(KeptProofsTest, AProofObeyedBeforeARestartIsRefusedAfterIt)
{
    kept.loadUsedProofs();
    EXPECT_EQ(obey(kept, "DIGI OFF"), "Digi Command - Digi Disabled by QQ5OP");
    EXPECT_EQ(obey(kept, "DIGI ON"), "Digi Command - Digi Enabled by QQ5OP") << "another command in the same minute";
    // Qt may also report the current user's own rights through the User flags, so they are masked
    // out. What is left must be read and write for the owner, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // One minute on, the old proof is still in time, so its refusal after the restart can come
    // only from the file.
    clock.advance(60);
    // A second object on the same file plays the restarted program: it shares the settings but
    // knows only those proofs that it loads.
    DigiMessages restarted{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor, file};
    restarted.loadUsedProofs();
    Packet replay;
    restarted.ActionCommands(replay, "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,B3C666B054E7CDB5");
    EXPECT_EQ(replay.Message, "Digi Command - Refused from QQ5OP");
    // DIGI ON was obeyed last, so this would be false had the replayed DIGI OFF worked.
    EXPECT_TRUE(ctx.settings.Enabled);
    EXPECT_NE(errorLogText().find("used before"), std::string::npos) << errorLogText();
}

TEST_F(KeptProofsTest, ProofsPastTheirMemoryLeaveTheFile)
{
    kept.loadUsedProofs();
    obey(kept, "DIGI OFF");
    const std::string first = fileText();
    // One line for each proof: the minute, a blank and the 16 digits.
    EXPECT_EQ(first, std::to_string(Minute) + " B3C666B054E7CDB5\n");
    // ProofMemory is in minutes. After that long the first proof is dropped when the next one is
    // written, leaving a single line.
    clock.advance(60 * DigiMessages::ProofMemory);
    obey(kept, "DIGI ON");
    EXPECT_EQ(fileText(), std::to_string(Minute + DigiMessages::ProofMemory) + " " +
                              remoteCommandProof(Key, "QQ5OP", "QQ0ME-1", "DIGI ON", Minute + DigiMessages::ProofMemory) +
                              "\n");

    // Lines that hold no proof are passed over.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // No number at all, an empty line and a line with one field too many. The good line comes
    // after them, so giving up at the first odd line would lose it.
    out.write("garbage\n\n12 34 56\n");
    out.write(first.c_str());
    out.close();
    // Goes back to a minute after the first proof, where it is neither too old to be accepted nor
    // too old to be remembered.
    clock.time = QDateTime::fromSecsSinceEpoch((Minute + 1) * 60);
    DigiMessages restarted{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor, file};
    restarted.loadUsedProofs();
    Packet replay;
    restarted.ActionCommands(replay, "QQ5OP", "QQ0ME-1", "{{CDIGI OFF,B3C666B054E7CDB5");
    EXPECT_EQ(replay.Message, "Digi Command - Refused from QQ5OP");
    EXPECT_NE(errorLogText().find("used before"), std::string::npos) << errorLogText();
}

TEST_F(KeptProofsTest, AFileThatCannotBeUsedRefusesEveryCommand)
{
    // A directory under the file's name makes both reading and writing fail.
    ASSERT_TRUE(QDir().mkdir(file)); // neither read nor written as a file
    kept.loadUsedProofs();
    EXPECT_NE(errorLogText().find("could not be read from " + file.toStdString()), std::string::npos)
        << errorLogText();
    // The proof is right, but with an unreadable file it may have been used before, so the command
    // is refused.
    EXPECT_EQ(obey(kept, "SHUTDOWN"), "Digi Command - Refused from QQ5OP") << "what was used before is not known";

    // By now a proof used before the start would be out of date, so the failed load no longer
    // matters. The command is still refused, because a proof that cannot be written down could be
    // used again after a restart.
    clock.advance(60 * DigiMessages::ProofMemory);
    EXPECT_EQ(obey(kept, "SHUTDOWN"), "Digi Command - Refused from QQ5OP") << "it could not be kept";
    EXPECT_NE(errorLogText().find("could not be kept"), std::string::npos) << errorLogText();
    EXPECT_FALSE(kept.ShutdownRequested);
}

struct SentProofCase {
    const char* name;
    DigiMessages::RemoteCommand command;
    std::string data;
};

class SentProofs : public KeyedTest, public ::testing::WithParamInterface<SentProofCase> {};

TEST_P(SentProofs, FollowTheCommandAfterAComma)
{
    // The proof is for this station's SubAlias as sender, QQ9ZZ as destination and the clock's
    // minute. It follows the same command text that is sent without a key.
    messages.SendRemoteCommand("QQ9ZZ", GetParam().command);
    EXPECT_EQ(sentData(), std::vector<std::string>{GetParam().data});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SentProofs,
    ::testing::Values(SentProofCase{"Shutdown", DigiMessages::RemoteCommand::Shutdown, "{{CSHUTDOWN,A6553FA5E9A63759"},
                      SentProofCase{"DigiOff", DigiMessages::RemoteCommand::DigiOff, "{{CDIGI OFF,1215B82406F04236"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyedTest, ASentCommandIsObeyedByAPeerWithTheKey)
{
    // One object plays both stations by changing its name between sending and receiving. The clock
    // stands still, so both sides use the same minute, and sending a proof must not count as using
    // it.
    ctx.settings.SubAlias = "QQ5OP"; // this station sends as the peer's allowed sender
    messages.SendRemoteCommand("QQ0ME-1", DigiMessages::RemoteCommand::DigiOff);
    ASSERT_EQ(sender.frames.size(), 1u);
    ctx.settings.SubAlias = "QQ0ME-1";
    messages.ActionCommands(packet, "QQ5OP", "QQ0ME-1", sender.frames[0].Data);
    EXPECT_EQ(packet.Message, "Digi Command - Digi Disabled by QQ5OP");
}
