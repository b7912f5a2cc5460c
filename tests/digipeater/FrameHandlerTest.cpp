// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/FrameHandler.h"

#include "ax25/Ax25.h"
#include "digipeater/DailyLog.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"
#include "support/ForwardingListener.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kestrin;
using test::SentFrame;

namespace {

// Drives the handler that decides whether a heard radio frame is repeated, ignored, held back or
// obeyed as a command, and checks what follows from it: frames sent, rows shown, the heard list,
// the digipeater table, the daily log and the error log. The fixture gives it a context with
// recording fakes for sender, monitor and view, and a clock that moves only when a test moves it.
// Tests adjust the context first and then pass frames in through hear(), except the OnTheAir
// cases, which send raw bytes through the AGW intake. Each report then reaches the view before the
// daily log.
struct Heard {
    // The defaults make a frame that is repeated, with WIDE2-2 going out as WIDE2-1, so a test
    // names only the fields that matter to it.
    std::string From = "STNA", To = "APRS", Via = "WIDE2-2", Data = "hello";
    int Port = 1;
    std::string FrameType = "U";
    std::string PID = "\xF0";
};

// The context comes from a base class, so it is built before the members below that are
// constructed from it and destroyed after them.
class FrameHandlerTest : public ::testing::Test, protected test::ContextFixture {
protected:
    // The handler already exists when these settings are written. It looks them up while handling
    // a frame, which is what lets a test change them at any time before hear().
    FrameHandlerTest()
    {
        DigiSettings& s = ctx.settings;
        s.Enabled = true;
        s.Callsign = "QQ0MY";
        s.SubAlias = "MYDIGI";
        s.Alias = "RELAY,WIDE";
        s.EnableWide = true;
        s.EnableTrace = true;
        s.Dupe = 9;
        s.Buffer = 500;
        s.RemoteCommandFrom = {"QQ7OP"};
        // Lets the test stations by until a case puts an excluding rule such as "-STN*" in its
        // place.
        ctx.rules[0] = "+*";
        // The table is indexed by the port number less one: entry 0 is port 1.
        ctx.portEnabled[0] = true;
        // Direct Qt connections are called in the order they were made, so the view is connected
        // first to get each report ahead of the daily log.
        view.listen(handler);
        QObject::connect(&handler, &FrameHandler::reported, &handler,
                         [this](const FrameReport& report) { dailyLog.record(report); });
    }

    // The length is passed as the string's own size, so control and high bytes inside the data are
    // counted like any others.
    void hear(const Heard& f)
    {
        handler.AGWDecodedPacket(f.From, f.To, f.Via, f.Data, static_cast<int>(f.Data.size()), f.FrameType, f.Port,
                                 f.PID);
    }

    // A digipeater through which repeating is allowed, first in the table.
    void enableDigi(const std::string& call)
    {
        ctx.digiFrom[0].DigiFrom = call;
        // Without this tick a frame last repeated by the station is refused as "Ignored Digi from
        // ...".
        ctx.digiFrom[0].bDigiFrom = true;
    }

    // A file that cannot be opened gives an empty string, so a missing log and an empty one look
    // the same to the caller. The name is the day as ddMMyyyy; the fixture's clock starts on 21
    // December 2026 at 12:00:00.
    std::string logFile(const QString& name) const
    {
        QFile file(QDir(dataDir.path()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    // The order of these members matters: messages takes the sender and the monitor, and the
    // handler takes messages, so each has to be declared before the one that uses it.
    test::RecordingSender sender;
    test::RecordingMonitor monitor;
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};
    FrameHandler handler{ctx, sender, messages};
    DailyLog dailyLog{ctx};
    test::RecordingView view;
};

TEST_F(FrameHandlerTest, RepeatedFrameIsShownSentAndRecorded)
{
    enableDigi("STNB");
    // The carriage return and the high byte tell the two forms of the data apart: the rows and the
    // heard key hold the cleaned "hello", while the frame sent must hold the bytes unchanged.
    hear({.Via = "STNB*,WIDE2-2", .Data = "hello\r\xe9", .Port = 1});

    ASSERT_EQ(view.in.size(), 2u);
    EXPECT_EQ(view.in[0], "12:00:00 From STNA To APRS Port=1 Via STNB*,WIDE2-2");
    EXPECT_EQ(view.in[1], "12:00:00 hello");
    ASSERT_EQ(view.out.size(), 2u);
    // One hop is used up, from WIDE2-2 to WIDE2-1, and this station's own name is not put into the
    // path.
    EXPECT_EQ(view.out[0], "12:00:00 STNA>APRS,STNB*,WIDE2-1");
    EXPECT_EQ(view.out[1], "12:00:00 hello");
    EXPECT_EQ(view.panels[2], "Digi on");
    EXPECT_EQ(sender.frames, (std::vector<SentFrame>{{"STNA", "APRS", "STNB*,WIDE2-1", "hello\r\xe9", 1, "U"}}));
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_EQ(ctx.repeater.heard().entries()[0].Key, "STNAAPRShello");
    EXPECT_EQ(ctx.digiFrom[0].DigiHrdTime, 1); // the last repeater was credited
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_TRUE(view.reports[0].repeated);
    EXPECT_EQ(view.reports[0].packet.TxVia, "STNB*,WIDE2-1");
    EXPECT_EQ(errorLogText(), "");
}

TEST_F(FrameHandlerTest, RepeatLeavesBeforeTheLinesAreShown)
{
    // Notes how many rows the first view holds at the moment of sending, since the order of
    // sending and showing cannot be seen from the final lists.
    struct WatchingSender final : FrameSender {
        const test::RecordingView* view = nullptr;
        size_t linesAtSend = 0;
        void SendUIFrame(const std::string&, const std::string&, const std::string&, const std::string&, int,
                         const std::string&) override
        {
            linesAtSend = view->in.size() + view->out.size();
        }
    } watching;
    test::RecordingView first, second;
    watching.view = &first;
    FrameHandler sendingFirst{ctx, watching, messages};
    first.listen(sendingFirst);
    second.listen(sendingFirst);
    size_t secondAtFirst = 0;
    // Overwritten at each report, so after three frames it tells whether the second view already
    // had the third one when this last subscriber was called.
    QObject::connect(&sendingFirst, &FrameHandler::reported, &sendingFirst,
                     [&](const FrameReport&) { secondAtFirst = second.reports.size(); });

    sendingFirst.AGWDecodedPacket("STNA", "APRS", "WIDE2-2", "hello", 5, "U", 1);
    EXPECT_EQ(watching.linesAtSend, 0u);
    EXPECT_EQ(first.in.size() + first.out.size(), 4u);
    // A command is not repeated, so the count taken at the last send stays as it was, but its own
    // rows are added to the lists.
    sendingFirst.AGWDecodedPacket("STNB", "APRS", "WIDE2-2", "{{CDIGIS,x", 10, "U", 1);
    sendingFirst.AGWDecodedPacket("STNC", "APRS", "WIDE2-2", "third", 5, "U", 1);
    // Each of the two earlier frames left two rows in each list, 4 a frame and 8 together. Showing
    // before sending would make it 12.
    EXPECT_EQ(watching.linesAtSend, 4u * 2); // the third repeat left before its report

    // Every subscriber sees every frame, in the order heard, each one in turn.
    ASSERT_EQ(second.reports.size(), 3u);
    EXPECT_EQ(first.in, second.in);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(second.reports[1].packet.From, "STNB");
    EXPECT_TRUE(second.reports[1].command);
    EXPECT_EQ(secondAtFirst, 3u); // connected last, told last
}

struct OutcomeCase {
    const char* name;
    std::function<void(Context&)> adjust;
    Heard frame;
    std::string shown; // first lstOut line after the time
    std::string panel;
    bool sent;
    // Tells how far the frame got: the refusals for digi off, own station and wrong port come
    // before this step and leave the count at 0.
    bool examined; // UpdateDigiFrom ran: the last repeater was credited
};

class Outcomes : public FrameHandlerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, ShowTheReasonAndRecordTheFrame)
{
    const OutcomeCase& c = GetParam();
    enableDigi("QQ5XY");
    // Runs after enableDigi, so a case may also change the table entry. Cases without an
    // adjustment carry an empty function, which must not be called.
    if (c.adjust)
        c.adjust(ctx);
    Heard f = c.frame;
    // Puts a ticked repeater in front of the case's path. If the frame gets as far as the
    // digi-from step, DigiHrdTime of entry 0 goes to 1; otherwise it stays 0.
    f.Via = "QQ5XY*," + f.Via;
    hear(f);

    ASSERT_EQ(view.out.size(), 2u);
    EXPECT_EQ(view.out[0], "12:00:00 " + c.shown);
    // The second row shows the data only for a frame that was sent; a refused one leaves it empty,
    // without even a time.
    EXPECT_EQ(view.out[1].empty(), !c.sent);
    EXPECT_EQ(view.panels[2], c.panel);
    EXPECT_EQ(sender.frames.size(), c.sent ? 1u : 0u);
    if (c.sent) {
        EXPECT_EQ(sender.frames[0].Port, f.Port);
    }
    EXPECT_EQ(ctx.digiFrom[0].DigiHrdTime, c.examined ? 1 : 0);
    ASSERT_EQ(ctx.repeater.heard().entries().size(), 1u); // every outcome is recorded
    EXPECT_EQ(ctx.repeater.heard().entries()[0].Station, f.From);
}

// The examined flag at the end of each case fixes the order of the checks: own station, port and
// digi off are settled before the digi-from step, and igate traffic, rules and filter after it. In
// DigiReason the next unused hop is STNB, which is not a name of this station, so there is nothing
// to do.
INSTANTIATE_TEST_SUITE_P(
    Table, Outcomes,
    ::testing::Values(
        OutcomeCase{"Repeated", {}, {}, "STNA>APRS,QQ5XY*,WIDE2-1", "Digi on", true, true},
        OutcomeCase{"DigiOff", [](Context& c) { c.settings.Enabled = false; }, {}, "Ignored - Digi Off", "Digi off",
                    false, false},
        OutcomeCase{"MyStation", {}, {.From = "QQ0MY"}, "Ignored - My Station", "Digi on", false, false},
        OutcomeCase{"WrongPort", {}, {.Port = 2}, "Ignored - Wrong Port", "Digi on", false, false},
        OutcomeCase{"Port3UsesThirdEntry",
                    [](Context& c) {
                        // Port 1's entry is cleared too, so that only index 2 can be what lets
                        // port 3 through.
                        c.portEnabled.fill(false);
                        c.portEnabled[2] = true;
                    },
                    {.Port = 3}, "STNA>APRS,QQ5XY*,WIDE2-1", "Digi on", true, true},
        OutcomeCase{"Port3NotFourthEntry",
                    [](Context& c) {
                        // Entry 3 belongs to port 4, so reading the table with the bare port
                        // number would wrongly repeat this frame. The cases after it take the ends
                        // of the table: port 101 is index 100, the last one, while 102 and 0 have
                        // no entry and are refused although the whole table is enabled.
                        c.portEnabled.fill(false);
                        c.portEnabled[3] = true;
                    },
                    {.Port = 3}, "Ignored - Wrong Port", "Digi on", false, false},
        OutcomeCase{"Port101LastEntry", [](Context& c) { c.portEnabled[100] = true; }, {.Port = 101},
                    "STNA>APRS,QQ5XY*,WIDE2-1", "Digi on", true, true},
        OutcomeCase{"Port102HasNoEntry", [](Context& c) { c.portEnabled.fill(true); }, {.Port = 102},
                    "Ignored - Wrong Port", "Digi on", false, false},
        OutcomeCase{"Port0HasNoEntry", [](Context& c) { c.portEnabled.fill(true); }, {.Port = 0},
                    "Ignored - Wrong Port", "Digi on", false, false},
        OutcomeCase{"Igate", [](Context& c) { c.settings.IgnoreIgate = true; }, {.Data = "}X>APRS,TCPIP,QQ1AB*:hi"},
                    "Ignored - Igate Traffic", "Digi on", false, true},
        OutcomeCase{"FailedRules", [](Context& c) { c.rules[0] = "-STN*"; }, {}, "Ignored - Failed Rules", "Digi on",
                    false, true},
        // The filter comes after the rules, and an expression that cannot be read passes nothing.
        OutcomeCase{"FailedFilter", [](Context& c) { c.settings.Filter = "t/p"; }, {}, "Ignored - Filter", "Digi on",
                    false, true},
        OutcomeCase{"PassedFilter", [](Context& c) { c.settings.Filter = "b/STN* -d/QQ9*"; }, {},
                    "STNA>APRS,QQ5XY*,WIDE2-1", "Digi on", true, true},
        OutcomeCase{"RulesBeforeFilter",
                    [](Context& c) {
                        // The rule and the filter would both refuse this frame, so the reason
                        // shown tells which of them was asked first.
                        c.rules[0] = "-STN*";
                        c.settings.Filter = "t/p";
                    },
                    {}, "Ignored - Failed Rules", "Digi on", false, true},
        OutcomeCase{"UnreadableFilter", [](Context& c) { c.settings.Filter = "b/STN* &"; }, {}, "Ignored - Filter",
                    "Digi on", false, true},
        OutcomeCase{"DigiReason", {}, {.Via = "STNB,WIDE2-2"}, "Ignored - Nothing to Do", "Digi on", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames between two ports by the Route keys: each route decided with the sending port's names,
// its duplicates and its rate bucket; each outcome a row pair of lstOut.
struct RouteCase {
    const char* name;
    std::vector<std::string> routes; // Route 0, Route 1, ...
    std::vector<Heard> frames;
    // What was sent for the frames taken together, in order: by frame first, then by route.
    std::vector<SentFrame> sent;
    std::deque<std::string> out; // lstOut, the time stamps left out
    std::function<void(Context&)> adjust = {};
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

// The defaults match those of Heard, so sentOn(2, "WIDE2-1") is the default frame as port 2 sends
// it.
SentFrame sentOn(int port, const std::string& txVia, const std::string& from = "STNA", const std::string& data = "hello")
{
    return {from, "APRS", txVia, data, port, "U"};
}

// These keys take the port number itself, unlike portEnabled, where port 2 is entry 1. Port 1
// keeps the fixture's QQ0MY and MYDIGI.
void secondPortNames(Context& c)
{
    c.settings.PortCallsign[2] = "QQ0MY-2";
    c.settings.PortSubAlias[2] = "MYDIGI2";
}

// Passes the filter t/w, which the default data "hello" does not, so a single route can be seen to
// take one frame and refuse another.
const std::string weather = "_10090556c220s004g005t077";

class Routing : public FrameHandlerTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, EachRouteIsDecidedForItsPort)
{
    const RouteCase& c = GetParam();
    ctx.portEnabled[1] = true;
    // The position in the table is the number of the route, and the order in which its outcome
    // appears.
    for (size_t k = 0; k < c.routes.size(); ++k)
        ctx.settings.Routes[k] = c.routes[k];
    if (c.adjust)
        c.adjust(ctx);
    for (const Heard& f : c.frames)
        hear(f);

    EXPECT_EQ(sender.frames, c.sent);
    std::deque<std::string> out;
    // Cuts the time and its blank, "12:00:00 ", which are 9 characters. An empty row has to be
    // kept as it is, because substr(9) on it would throw.
    for (const std::string& row : view.out)
        out.push_back(row.empty() ? row : row.substr(9));
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(view.in.size(), view.out.size()); // the lists stay side by side
    EXPECT_EQ(view.reports.size(), c.frames.size()); // one heard row a frame, however many routes
    EXPECT_EQ(errorLogText(), "");
}

// A frame's first row pair is for the port it was heard on, and reads "Ignored - No Route" when
// other routes take the frame but none leads back there. A frame addressed to MYDIGI gets a single
// empty pair and must not repeat the routes of the frame before it. In CopyOnAPortNotYetSentTo the
// first frame went out on port 1 only, so its copy heard on port 2 still leaves on 2 and is a
// duplicate just for 2>1. With a limit of 1 a minute, both routes send once: a shared count would
// have stopped the second route.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RouteCase{"ToItselfAndAcross", {"1>1", "1>2"}, {{}},
                  {sentOn(1, "WIDE2-1"), sentOn(2, "WIDE2-1")},
                  {"STNA>APRS,WIDE2-1", "hello", "STNA>APRS,WIDE2-1", "hello"}},
        RouteCase{"AcrossOnly", {"1>2"}, {{}}, {sentOn(2, "WIDE2-1")},
                  {"Ignored - No Route", "", "STNA>APRS,WIDE2-1", "hello"}},
        RouteCase{"NoRouteFromThePort", {"2>1"}, {{}}, {}, {"Ignored - No Route", ""}},
        RouteCase{"FrameForThisStationAfterARoutedOne", {"1>1", "1>2"}, {{}, {.To = "MYDIGI"}},
                  {sentOn(1, "WIDE2-1"), sentOn(2, "WIDE2-1")},
                  {"STNA>APRS,WIDE2-1", "hello", "STNA>APRS,WIDE2-1", "hello", "", ""}},
        RouteCase{"BackFromTheSecondPort", {"1>1", "2>1"}, {{.Port = 2}}, {sentOn(1, "WIDE2-1")},
                  {"Ignored - No Route", "", "STNA>APRS,WIDE2-1", "hello"}},
        RouteCase{"FilterOfOneRoute",
                  {"1>1", "1>2 t/w"},
                  {{}, {.From = "STNB", .Data = weather}},
                  {sentOn(1, "WIDE2-1"), sentOn(1, "WIDE2-1", "STNB", weather), sentOn(2, "WIDE2-1", "STNB", weather)},
                  {"STNA>APRS,WIDE2-1", "hello", "Ignored - Filter", "", "STNB>APRS,WIDE2-1", weather,
                   "STNB>APRS,WIDE2-1", weather}},
        RouteCase{"FilterExcludingOnTheWayBack",
                  {"2>2", "2>1 -t/w"},
                  {{.Data = weather, .Port = 2}},
                  {sentOn(2, "WIDE2-1", "STNA", weather)},
                  {"STNA>APRS,WIDE2-1", weather, "Ignored - Filter", ""}},
        // The sending port's names: its SubAlias is inserted, and a call of the receiving port's is taken by its own.
        RouteCase{"SendingPortsNames",
                  {"1>1", "1>2"},
                  {{.Via = "MYDIGI,WIDE2-1"}, {.From = "STNB", .Via = "QQ0MY,WIDE2-1"}},
                  {sentOn(1, "MYDIGI*,WIDE2-1"), sentOn(2, "MYDIGI2*,WIDE2-1"), sentOn(1, "QQ0MY*,WIDE2-1", "STNB"),
                   sentOn(2, "QQ0MY-2*,WIDE2-1", "STNB")},
                  {"STNA>APRS,MYDIGI*,WIDE2-1", "hello", "STNA>APRS,MYDIGI2*,WIDE2-1", "hello",
                   "STNB>APRS,QQ0MY*,WIDE2-1", "hello", "STNB>APRS,QQ0MY-2*,WIDE2-1", "hello"},
                  secondPortNames},
        RouteCase{"TraceInsertsTheSendingPortsName", {"1>2"}, {{.Via = "TRACE2-2"}},
                  {sentOn(2, "MYDIGI2*,TRACE2-1")},
                  {"Ignored - No Route", "", "STNA>APRS,MYDIGI2*,TRACE2-1", "hello"}, secondPortNames},
        // Loops: the other port's own frames and paths it has repeated are not sent back.
        RouteCase{"SendingPortsOwnFrame", {"1>1", "1>2"}, {{.From = "QQ0MY-2"}}, {sentOn(1, "WIDE2-1", "QQ0MY-2")},
                  {"QQ0MY-2>APRS,WIDE2-1", "hello", "Ignored - My Station", ""}, secondPortNames},
        // Only the names of the ports a route concerns count: port 1 has not repeated this one.
        RouteCase{"AlreadyRepeatedByTheOtherPort", {"1>1", "1>2"}, {{.Via = "MYDIGI2*,WIDE2-1"}},
                  {sentOn(1, "MYDIGI2*,WIDE2*")},
                  {"STNA>APRS,MYDIGI2*,WIDE2*", "hello", "Ignored - Already Digi'd", ""}, secondPortNames},
        RouteCase{"ReceivingPortsOwnFrame", {"1>2"}, {{.From = "QQ0MY"}}, {}, {"Ignored - My Station", ""},
                  secondPortNames},
        // A copy is a duplicate on a port the frame was decided for, and only there.
        RouteCase{"CopyOnTheSamePorts", {"1>1", "1>2"}, {{}, {.Via = "QQ1AB*,WIDE2-1"}},
                  {sentOn(1, "WIDE2-1"), sentOn(2, "WIDE2-1")},
                  {"STNA>APRS,WIDE2-1", "hello", "STNA>APRS,WIDE2-1", "hello", "Dup Failed", "", "Dup Failed", ""}},
        RouteCase{"CopyOnAPortNotYetSentTo",
                  {"1>1", "2>2", "2>1"},
                  {{}, {.Via = "QQ1AB*,WIDE2-1", .Port = 2}},
                  {sentOn(1, "WIDE2-1"), sentOn(2, "QQ1AB*,WIDE2*")},
                  {"STNA>APRS,WIDE2-1", "hello", "STNA>APRS,QQ1AB*,WIDE2*", "hello", "Dup Failed", ""},
                  [](Context& c) { c.settings.NewDigisAllowed = true; }},
        // Each route counts a source's repeats by itself.
        RouteCase{"RateLimitPerRoute",
                  {"1>1", "1>2"},
                  {{}, {.Data = "again"}},
                  {sentOn(1, "WIDE2-1"), sentOn(2, "WIDE2-1")},
                  {"STNA>APRS,WIDE2-1", "hello", "STNA>APRS,WIDE2-1", "hello", "Ignored - Rate Limit", "",
                   "Ignored - Rate Limit", ""},
                  [](Context& c) { c.settings.MaxPerSourcePerMinute = 1; }},
        RouteCase{"DirectOnlyOnEachRoute", {"1>1", "1>2"}, {{.Via = "QQ1AB*,WIDE2-1"}}, {},
                  {"Ignored - Not Direct", "", "Ignored - Not Direct", ""},
                  [](Context& c) { c.settings.DirectOnly = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A remote command is for the SubAlias of the port it was heard on.
TEST_F(FrameHandlerTest, RemoteCommandsAnswerToThePortsOwnName)
{
    secondPortNames(ctx);
    ctx.portEnabled[1] = true;
    // Both names are tried on both ports, so neither can pass as a fallback for the other: port 2
    // does not obey MYDIGI, nor port 1 MYDIGI2.
    const struct {
        int port;
        std::string to;
        bool obeyed;
    } cases[] = {{2, "MYDIGI2", true}, {1, "MYDIGI2", false}, {2, "MYDIGI", false}, {1, "MYDIGI", true}};
    for (const auto& c : cases) {
        // Switched on again for each case, since a command obeyed in the case before has turned it
        // off.
        ctx.settings.Enabled = true;
        hear({.From = "QQ7OP", .To = c.to, .Via = "", .Data = "{{CDIGI OFF", .Port = c.port});
        EXPECT_EQ(ctx.settings.Enabled, !c.obeyed) << c.to << " on port " << c.port;
        // A command for a name the port does not have is not obeyed, yet it is still reported as a
        // command.
        EXPECT_TRUE(view.reports.back().command);
    }
}

// A frame taken by two routes: one record of the frame, one of each route's outcome.
TEST_F(FrameHandlerTest, RoutedOutcomesAreLoggedAfterTheirFrame)
{
    ctx.settings.Log = true;
    ctx.settings.Routes[0] = "1>1";
    // The data "hello" is not weather, so this route takes the frame and refuses it, which gives
    // an outcome to log beside the repeat on port 1.
    ctx.settings.Routes[1] = "1>2 t/w";
    hear({});

    // The second outcome has no heard frame of its own, so the left list names the route instead
    // and keeps its rows level with the right one.
    EXPECT_EQ(view.in, (std::deque<std::string>{"12:00:00 From STNA To APRS Port=1 Via WIDE2-2", "12:00:00 hello",
                                                "12:00:00 Route 1=1>2", ""}));
    ASSERT_EQ(view.reports.size(), 1u);
    // The report itself carries the first outcome; only those of additional routes are in further.
    ASSERT_EQ(view.reports[0].further.size(), 1u);
    EXPECT_EQ(view.reports[0].further[0].port, 2);
    const std::string log = logFile("21122026.txt");
    std::vector<std::string> lines;
    // Splits the log at its line ends. The loop relies on each line closing with "\r\n", the last
    // one included.
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\r\n", at);
        lines.push_back(log.substr(at, end - at));
        at = end + 2;
    }
    // Two lines for the frame and two for the route that follows it.
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_TRUE(readDailyLogRecord(lines[0], lines[1]));
    const std::optional<DailyLogRoute> route = readDailyLogRoute(lines[2], lines[3]);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->to, 2);
    EXPECT_EQ(route->out1, "Ignored - Filter");
    EXPECT_FALSE(readDailyLogRecord(lines[2], lines[3])); // a reader that knows no routes passes them by
    EXPECT_FALSE(readDailyLogRoute(lines[0], lines[1]));
}

// What goes back on the air is what was heard: frames as the engine delivers
// them, through the AGW intake into the handler.
struct AirCase {
    const char* name;
    std::string heard; // the AX.25 bytes
    std::vector<SentFrame> sent;
    std::string shown; // the first lstOut line after the time; empty: the frame is dropped as undecodable
    std::function<void(Context&)> adjust = {};
};

void PrintTo(const AirCase& c, std::ostream* os)
{
    *os << c.name;
}

// A frame of the given control and PID bytes.
std::string heard(const std::string& from, const std::string& to, const std::string& via, const std::string& info,
                  char control = '\x03', char pid = '\xF0')
{
    // Encodes an ordinary UI frame and then overwrites two bytes in it. Control and PID stand
    // directly before the info, so with an info of 1 byte in a frame of n bytes they are at n - 3
    // and n - 2.
    std::string bytes = ax25::encodeUiFrame(from, to, via, info);
    const size_t at = bytes.size() - info.size() - 2;
    bytes[at] = control;
    bytes[at + 1] = pid;
    return bytes;
}

// The port is 1 because the AGW header in the test leaves its port byte at 0, which stands for the
// first port.
SentFrame repeat(const std::string& from, const std::string& to, const std::string& txVia, const std::string& data)
{
    return {from, to, txVia, data, 1, "U"};
}

// Mic-E: speed 0 and course 0 are 0x1c bytes, and a comment may be UTF-8.
const std::string micE = "`(_f\x1c\x1c\x1c>/`\"4-}\x1d\x1e\x1f\x7f\x80\xff";
// Both accented letters are two bytes each. Reading them as Latin-1 and encoding them again would
// put four bytes on the air for each, so the comparison is by bytes.
const std::string cafe = ">Caf\xc3\xa9 \xc3\xbc";
// The last repeater a generic alias, which the digi-from check lets by.
const std::string eight = "A1*,A2*,A3*,A4*,A5*,A6*,WIDE1*,WIDE3-3";

// A name with an SSID, so that "Q" and "QQ9AI" are true parts of it, which a search for a
// substring would wrongly accept.
void issueNames(Context& c)
{
    c.settings.SubAlias = "QQ9AI-1";
}

class OnTheAir : public FrameHandlerTest, public ::testing::WithParamInterface<AirCase> {
protected:
    // Swallows what the intake writes to its connection; these cases concern only what it
    // receives.
    struct NoLink final : ByteLink {
        void send(const std::string&) override {}
    } link;
    test::ForwardingListener forward;
    // Declared after link and forward because it is constructed from them.
    AGW_Code agw{ctx.errorLog, link, forward};
};

TEST_P(OnTheAir, RepeatsTheFrameAsHeard)
{
    const AirCase& c = GetParam();
    if (c.adjust)
        c.adjust(ctx);
    // Has to be set before any data arrives, since the intake passes its decoded frames on through
    // forward.
    forward.handler = &handler;
    // An AGW header is 36 bytes: the port in byte 0, the kind in byte 4, where K marks a raw
    // frame, and the data length from byte 28, low byte first.
    std::string header(36, '\0');
    header[4] = 'K';
    // Raw data has one byte in front of the AX.25 frame, and the length must count it.
    const std::string data = std::string(1, '\0') + c.heard;
    // Only the low byte of the length is filled in, so a case's frame has to stay below 255 bytes.
    header[28] = static_cast<char>(data.size());
    agw.ReceiveData(header + data);

    EXPECT_EQ(sender.frames, c.sent);
    // A frame that cannot be decoded is counted by the intake and goes no further: the handler
    // shows no row for it and the heard list stays empty.
    if (c.shown.empty()) {
        EXPECT_EQ(agw.undecodable(), 1u);
        EXPECT_TRUE(view.in.empty());
        EXPECT_TRUE(ctx.repeater.heard().isEmpty());
        return;
    }
    EXPECT_EQ(agw.undecodable(), 0u);
    ASSERT_EQ(view.out.size(), 2u);
    EXPECT_EQ(view.out[0], "12:00:00 " + c.shown);
    EXPECT_FALSE(ctx.repeater.heard().isEmpty()); // shown and recorded as heard, repeated or not
    EXPECT_EQ(errorLogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, OnTheAir,
    ::testing::Values(
        AirCase{"MicEControlAndHighBytes", heard("QQ1AB-9", "S32U6T", "WIDE2-1", micE),
                {repeat("QQ1AB-9", "S32U6T", "WIDE2*", micE)}, "QQ1AB-9>S32U6T,WIDE2*"},
        AirCase{"Utf8Comment", heard("QQ1AB", "APRS", "WIDE1-1", cafe), {repeat("QQ1AB", "APRS", "WIDE1*", cafe)},
                "QQ1AB>APRS,WIDE1*"},
        // Addresses that would read as separators, stars or other text.
        AirCase{"CommaInTheSource", heard("QQ,1S", "APRS", "WIDE2-2", "x"), {}, ""},
        AirCase{"CommaInAPath", heard("QQ1AB", "APRS", ",WIDE7-7", "x"), {}, ""},
        AirCase{"StarInAPath", heard("QQ1AB", "APRS", "Q*Q,WIDE2-2", "x"), {}, ""},
        AirCase{"LowerCaseSource", heard("qq1ab", "APRS", "WIDE2-2", "x"), {}, ""},
        AirCase{"EmptySource", heard("", "APRS", "WIDE2-2", "x"), {}, ""},
        AirCase{"NineDigipeaters", heard("QQ1AB", "APRS", "A1*,A2*,A3*,A4*,A5*,A6*,A7*,A8*,WIDE2-2", "x"), {}, ""},
        AirCase{"EightDigipeatersLeaveNoRoomForTheOwnCall", heard("QQ1AB", "APRS", eight, "x"),
                {repeat("QQ1AB", "APRS", "A1*,A2*,A3*,A4*,A5*,A6*,WIDE1*,WIDE3-2", "x")},
                "QQ1AB>APRS,A1*,A2*,A3*,A4*,A5*,A6*,WIDE1*,WIDE3-2", [](Context& c) { c.settings.OwnCallInWide = true; }},
        AirCase{"SevenDigipeatersTakeTheOwnCall", heard("QQ1AB", "APRS", "A1*,A2*,A3*,A4*,A5*,WIDE1*,WIDE3-3", "x"),
                {repeat("QQ1AB", "APRS", "A1*,A2*,A3*,A4*,A5*,WIDE1*,MYDIGI*,WIDE3-2", "x")},
                "QQ1AB>APRS,A1*,A2*,A3*,A4*,A5*,WIDE1*,MYDIGI*,WIDE3-2", [](Context& c) { c.settings.OwnCallInWide = true; }},
        // Only UI frames with PID F0 are APRS.
        AirCase{"IFrame", heard("QQ1AB", "APRS", "WIDE2-2", ">x", '\x10'), {}, "Ignored - Not APRS"},
        AirCase{"NetRom", heard("QQ1AB", "NODES", "WIDE2-2", "\xff" "QQ1AB", '\x03', '\xCF'), {}, "Ignored - Not APRS"},
        AirCase{"Ip", heard("QQ1AB", "QQ2CD", "WIDE2-2", "E", '\x03', '\xCC'), {}, "Ignored - Not APRS"},
        AirCase{"UiWithPollBit", heard("QQ1AB", "APRS", "WIDE2-2", ">x", '\x13'), {repeat("QQ1AB", "APRS", "WIDE2-1", ">x")},
                "QQ1AB>APRS,WIDE2-1"},
        // A part of one of this station's names names another station.
        AirCase{"PartOfTheSubAlias", heard("QQ1AB", "APRS", "Q", "x"), {}, "Ignored - Nothing to Do", issueNames},
        AirCase{"SubAliasWithoutItsSsid", heard("QQ1AB", "APRS", "QQ9AI", "x"), {}, "Ignored - Nothing to Do", issueNames},
        AirCase{"PartOfTheCallsign", heard("QQ1AB", "APRS", "QQ0", "x"), {}, "Ignored - Nothing to Do", issueNames},
        AirCase{"PartOfAnAlias", heard("QQ1AB", "APRS", "LAY", "x"), {}, "Ignored - Nothing to Do", issueNames},
        AirCase{"WholeAlias", heard("QQ1AB", "APRS", "RELAY", "x"), {repeat("QQ1AB", "APRS", "QQ9AI-1*", "x")},
                "QQ1AB>APRS,QQ9AI-1*", issueNames},
        // Addressed by name through a digipeater not ticked in the digi-from table.
        AirCase{"NamedThroughAnUntickedDigi", heard("QQ2CD", "APRS", "QQ1AB-1*,QQ9AI-1", "x"),
                {repeat("QQ2CD", "APRS", "QQ1AB-1*,QQ9AI-1*", "x")}, "QQ2CD>APRS,QQ1AB-1*,QQ9AI-1*",
                [](Context& c) {
                    issueNames(c);
                    // Entered but not ticked, so only the station's own name as the next hop gets
                    // the frame through. In the case after this one WIDE2-1 stands in that place
                    // and the frame is refused.
                    c.digiFrom[0].DigiFrom = "QQ1AB-1";
                }},
        AirCase{"UntickedDigiOtherwise", heard("QQ2CD", "APRS", "QQ1AB-1*,WIDE2-1", "x"), {}, "Ignored Digi from QQ1AB-1",
                [](Context& c) { c.digiFrom[0].DigiFrom = "QQ1AB-1"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameHandlerTest, FirstFrameThroughANewDigiIsRefused)
{
    // Takes entry 0, so a digipeater heard for the first time goes into entry 1.
    enableDigi("QQ1AB");
    hear({.Via = "QQ9ZZ*,WIDE2-2"});
    EXPECT_EQ(view.out[0], "12:00:00 Ignored Digi from QQ9ZZ");
    // The refused digipeater is entered all the same, unticked, so that it is there to be ticked.
    EXPECT_EQ(ctx.digiFrom[1].DigiFrom, "QQ9ZZ");
    EXPECT_FALSE(ctx.digiFrom[1].bDigiFrom);
    EXPECT_TRUE(sender.frames.empty());
}

// The first refusal of each digipeater says how to accept it; later ones do not
// repeat it, nor does the daily log hold it.
TEST_F(FrameHandlerTest, FirstRefusalOfEachDigiNamesTheWaysOut)
{
    ctx.settings.Log = true;
    enableDigi("QQ1AB");
    // The data differs from frame to frame, so that none of them can be taken for a duplicate.
    hear({.Via = "QQ9ZZ*,WIDE2-2", .Data = "one"});
    hear({.Via = "QQ9ZZ*,WIDE2-2", .Data = "two"});
    hear({.Via = "QQ8YY*,WIDE2-2", .Data = "three"});
    hear({.Via = "QQ7XX*,WIDE2-1", .Data = "four"}); // not entered: it cannot be ticked
    ASSERT_EQ(view.reports.size(), 4u);
    // The number in "bDigiFrom 1" is the index of the entry, as entry 0 holds QQ1AB. The third
    // frame's digipeater accordingly gets 2.
    EXPECT_EQ(view.reports[0].notice, "To repeat frames through QQ9ZZ, tick QQ9ZZ in Digi Stations (bDigiFrom 1=True), "
                                      "or set NewDigisAllowed=True to have digipeaters entered from now on start ticked");
    EXPECT_EQ(view.reports[1].notice, "");
    EXPECT_NE(view.reports[2].notice.find("tick QQ8YY in Digi Stations (bDigiFrom 2=True)"), std::string::npos);
    EXPECT_EQ(view.reports[3].notice, "To repeat frames through QQ7XX, set NewDigisAllowed=True "
                                      "(QQ7XX is not in Digi Stations to be ticked)");
    EXPECT_EQ(logFile("21122026.txt").find("NewDigisAllowed"), std::string::npos);
}

// A traced second hop: the first digipeater put its call in the path. Under
// NewDigisAllowed it enters the table ticked and the frame is repeated.
TEST_F(FrameHandlerTest, NewDigisAllowedRepeatsTheSecondHopThroughANewDigi)
{
    enableDigi("QQ1AB");
    ctx.settings.NewDigisAllowed = true;
    hear({.Via = "QQ9ZZ-1*,WIDE2-2"});
    EXPECT_EQ(view.out[0], "12:00:00 STNA>APRS,QQ9ZZ-1*,WIDE2-1");
    EXPECT_EQ(view.reports[0].notice, "");
    // The tick is stored in the table and not merely assumed for this one frame.
    EXPECT_TRUE(ctx.digiFrom[1].bDigiFrom);
    // The third hop, by a digipeater the table cannot credit, is taken too.
    hear({.Via = "QQ9ZZ-1*,QQ6WW-1*,WIDE2-1", .Data = "third"});
    EXPECT_EQ(view.out[2], "12:00:00 STNA>APRS,QQ9ZZ-1*,QQ6WW-1*,WIDE2*");
    EXPECT_EQ(sender.frames.size(), 2u);
}

TEST_F(FrameHandlerTest, SecondCopyOverAnotherPathIsADuplicate)
{
    hear({.Via = "WIDE2-2"});
    clock.advance(4);
    // Sender, destination and data are those of the first frame. The path plays no part in the
    // comparison, or a copy through another digipeater would be sent again.
    hear({.Via = "QQ1AB*,WIDE2-1"});
    EXPECT_EQ(view.out[2], "12:00:04 Dup Failed");
    EXPECT_EQ(sender.frames.size(), 1u);
}

// Mic-E carries position values in control bytes, which the shown data loses.
TEST_F(FrameHandlerTest, RegionsReadThePositionAsHeard)
{
    ctx.settings.RegionalDigi = true;
    ctx.regions[0] = {"1.00.00N", "8.00.00E", "1.00.00S", "8.15.00E"}; // 0 30.00 S, 008 15.00 E on its edge
    // In Mic-E the bytes after the first carry the longitude, each raised by 28: "+" is 43 - 28 =
    // 15 minutes and \x1c is 28 - 28 = 0 hundredths. If \x1c were dropped, as it is from the shown
    // data, the bytes after it would move up one place and give another position.
    hear({.To = "0030P0", .Via = "WIDE1-1", .Data = "`~+\x1c#T>/]"});
    EXPECT_EQ(sender.frames.size(), 1u);
    // Draws the edge in by a hundredth of a minute, so 8.15.00 lies just outside. The frame before
    // shows that a position exactly on the edge is inside.
    ctx.regions[0].RegionEndY = "8.14.99E";
    // Another sender, so that the refusal cannot come from the duplicate check.
    hear({.From = "STNB", .To = "0030P0", .Via = "WIDE1-1", .Data = "`~+\x1c#T>/]"});
    EXPECT_EQ(view.out[2], "12:00:00 Ignored - Outside Regions");
}

// ViscousDelay holds the repeat (here 5 s and 1.5 s of jitter) for another digipeater to take.
class Viscous : public FrameHandlerTest {
protected:
    Viscous()
    {
        ctx.settings.ViscousDelay = 5;
        ctx.settings.Log = true;
        // Replaces the random part with a fixed 1500 ms, which makes a repeat due exactly 6500 ms
        // after its frame was heard.
        handler.setHeldJitter([] { return 1500; });
        // The copies in these tests come through QQ4GH. Its tick keeps them from being refused for
        // their digipeater.
        enableDigi("QQ4GH");
    }
    // Moves the clock and then asks for the repeats that are due. Moving the clock by itself sends
    // nothing.
    void after(int ms)
    {
        clock.time = clock.time.addMSecs(ms);
        handler.sendDueRepeats();
    }
};

TEST_F(Viscous, HeldRepeatLeavesWhenTheTimeIsUp)
{
    hear({.Via = "WIDE2-2"});
    EXPECT_TRUE(sender.frames.empty());
    ASSERT_EQ(view.out.size(), 2u);
    // The row gives the configured delay without the jitter, and the path the repeat will carry.
    EXPECT_EQ(view.out[0], "12:00:00 Held 5 s STNA>APRS,WIDE2-1");
    // One millisecond short of 5000 + 1500; the next step reaches it exactly.
    after(6499);
    EXPECT_TRUE(sender.frames.empty());
    after(1);
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0], (SentFrame{"STNA", "APRS", "WIDE2-1", "hello", 1, "U"}));
    // A row pair of its own; the log and the heard list took the frame once, when it came.
    ASSERT_EQ(view.in.size(), 4u);
    // The repeat leaves at 6.5 s, and the row's time drops the fraction.
    EXPECT_EQ(view.in[2], "12:00:06 Held repeat of STNA To APRS Port=1");
    EXPECT_EQ(view.out[2], "12:00:06 STNA>APRS,WIDE2-1");
    EXPECT_EQ(view.out[3], "12:00:06 hello");
    ASSERT_EQ(view.reports.size(), 2u);
    EXPECT_TRUE(view.reports[1].isHeldRepeat()); // the daily log and the heard list's window pass it by
    EXPECT_FALSE(view.reports[1].heardChanged);
    EXPECT_EQ(ctx.repeater.heard().entries().size(), 1u);
    const std::string log = logFile("21122026.txt");
    // Two line ends are a single record, so the later sending added nothing to the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    // A repeat that has been sent must also be gone from the held ones, or it would leave again
    // here.
    after(10000);
    EXPECT_EQ(sender.frames.size(), 1u);
}

TEST_F(Viscous, CopyHeardWhileHeldDropsTheRepeat)
{
    hear({.Via = "WIDE2-2"});
    // 3 s lies within the 6.5 s of the hold, so the copy still finds the repeat waiting.
    after(3000);
    hear({.Via = "QQ4GH*,WIDE2-1"});
    EXPECT_EQ(view.out[2], "12:00:03 Ignored - Held Repeat Dropped");
    after(5000); // past the time the repeat would have left
    EXPECT_TRUE(sender.frames.empty());
    // Once dropped, later copies are duplicates as before.
    hear({.Via = "QQ4GH*,WIDE2-1"});
    EXPECT_EQ(view.out[4], "12:00:08 Dup Failed");
    EXPECT_TRUE(sender.frames.empty());
    EXPECT_EQ(errorLogText(), "");
}

TEST_F(Viscous, OtherFramesAreNotTouchedByACopy)
{
    hear({.Via = "WIDE2-2"});
    hear({.From = "STNB", .Via = "WIDE1-1"});
    after(3000);
    hear({.Via = "QQ4GH*,WIDE2-1"});
    // 7 s after both frames were heard both repeats would be due, so the single one sent shows
    // that the copy dropped STNA's and left STNB's alone.
    after(4000);
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0].From, "STNB");
}

TEST_F(Viscous, HeldRepeatCarriesTheInfoAsHeard)
{
    hear({.To = "S32U6T", .Via = "WIDE2-1", .Data = micE});
    after(6500);
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0].Data, micE);
    // Rows 0 and 1 belong to the holding, 2 and 3 to the sending. The list loses the bytes below
    // the blank and those from 0x80 up, but keeps 0x7f; the frame sent above has them all.
    EXPECT_EQ(view.out[3], "12:00:06 `(_f>/`\"4-}\x7f"); // the list shows it cleaned
}

TEST(HeldRepeatsJitter, StaysWithinTwoSeconds)
{
    test::FakeClock clock;
    HeldRepeats held(clock);
    // The jitter is random here, so many repeats are held to give one outside the range a chance
    // to show.
    for (int i = 0; i < 50; ++i)
        held.hold({std::to_string(i), "A", "B", "", "", 0, 0}, 1);
    // After the plain delay of 1 s only repeats with no jitter can be due, so how many these are
    // is left open and just counted.
    clock.advance(1);
    const size_t dueAtOnce = held.takeDue().size();
    // At the delay plus the largest jitter none may be left. The two counts must add up to 50
    // however they are split, so a repeat is neither lost nor handed out twice.
    clock.time = clock.time.addMSecs(HeldRepeats::MaxJitterMs);
    EXPECT_EQ(dueAtOnce + held.takeDue().size(), 50u);
    EXPECT_TRUE(held.empty());
}

struct CommandCase {
    const char* name;
    bool enabled;
    Heard frame;
    std::string shown;
};

class CommandFrames : public FrameHandlerTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandFrames, GoToActionCommandsOnly)
{
    ctx.settings.Enabled = GetParam().enabled;
    // A known digipeater in entry 0, which leaves entry 1 free to show whether a command's path,
    // here through QQ5XY, was wrongly entered.
    ctx.digiFrom[0].DigiFrom = "QQ7OP";
    hear(GetParam().frame);

    // Plain text to the SubAlias has no result to name, so its row is the time alone.
    EXPECT_EQ(view.out, (std::deque<std::string>{"12:00:00 " + GetParam().shown, ""}));
    EXPECT_TRUE(ctx.repeater.heard().isEmpty());
    EXPECT_EQ(view.count(&FrameReport::heardChanged), 0);
    // The panel stays empty because a command ends before the decision on repeating, which is what
    // would set it.
    EXPECT_EQ(view.panels[2], "");
    EXPECT_EQ(ctx.digiFrom[1].DigiFrom, ""); // no digi-from bookkeeping
    for (const SentFrame& f : sender.frames)
        EXPECT_EQ(f.From, "MYDIGI"); // only the protocol's own answers, never a repeat
}

// The last case is heard while the digi is off. It must be obeyed even then, or the digi could not
// be switched on from afar.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandFrames,
    ::testing::Values(
        CommandCase{"ToSubAliasPlainText", true, {.To = "MYDIGI", .Via = "QQ5XY*,WIDE2-1", .Data = "hi"}, ""},
        CommandCase{"DigisReport", true, {.From = "QQ7OP", .Via = "QQ5XY*,WIDE2-1", .Data = "{{CDIGIS,Enabled - "},
                    "Digi Command - Active digis from QQ7OP"},
        CommandCase{"WhileDigiOff", false, {.From = "QQ7OP", .To = "MYDIGI", .Data = "{{CDIGI ON"},
                    "Digi Command - Digi Enabled by QQ7OP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameHandlerTest, CommandsSeeTheDataAsReceived)
{
    ctx.digiFrom[0].DigiFrom = "QQ7OP";
    // The control byte is lost from the shown row but reaches the command's text, where
    // DigiingFrom takes it along with the rest in capitals.
    hear({.From = "QQ7OP", .Data = "{{CDIGIS,\x01x"});
    EXPECT_EQ(view.in[1], "12:00:00 {{CDIGIS,x");
    EXPECT_EQ(ctx.digiFrom[0].DigiingFrom, "\x01X");

    // Only the received text decides: a control byte before "{{" makes it traffic.
    hear({.From = "STNB", .Data = "\x01{{CREQINFO"});
    EXPECT_EQ(view.out[2], "12:00:00 STNB>APRS,WIDE2-1");
    EXPECT_EQ(sender.frames.back().Data, "\x01{{CREQINFO");
}

TEST_F(FrameHandlerTest, DupeListFollowsTheHeardList)
{
    hear({});
    // The station's own frame is ignored for repeating, yet it enters the heard list and so counts
    // as a change. The command after it does not.
    hear({.From = "QQ0MY"});
    EXPECT_EQ(view.count(&FrameReport::heardChanged), 2);
    hear({.From = "QQ7OP", .Data = "{{CDIGIS,Enabled - "});
    EXPECT_EQ(view.count(&FrameReport::heardChanged), 2);
}

TEST_F(FrameHandlerTest, DigiStationsWindowFollowsWhatItShows)
{
    ctx.digiFrom[0].DigiFrom = "QQ7OP";
    // The count is cumulative over the steps, so a step that repeats the number before it is one
    // that must not refresh the window.
    const struct {
        Heard frame;
        int updates; // after this frame
    } steps[] = {
        {{.Via = "QQ5XY*,WIDE2-2"}, 1},                           // a repeater credited
        {{.Via = "WIDE2-2"}, 1},                                  // heard direct
        {{.From = "QQ7OP", .Data = "{{CDIGIS,Enabled - "}, 2},    // a known digipeater's report
        {{.From = "QQ8ZZ", .Data = "{{CDIGIS,Enabled - "}, 2},    // from a stranger
        {{.From = "QQ7OP", .Data = "{{P51.30.00N,000.10.00W"}, 2}, // positions wait for the next refresh
    };
    for (const auto& step : steps) {
        hear(step.frame);
        EXPECT_EQ(view.count(&FrameReport::digiFromChanged), step.updates) << step.frame.Via << step.frame.Data;
    }
}

TEST_F(FrameHandlerTest, DailyLogHoldsTwoLinesOf264Characters)
{
    ctx.settings.Log = true;
    const std::string longData(200, 'x');
    hear({.Data = longData});
    // Without a path there is nothing to repeat: the reason takes the right half of the first
    // line, and that of the second is 132 blanks.
    hear({.Via = ""});

    const std::string log = logFile("21122026.txt");
    // Fills a text up with blanks or cuts it to 132 characters. With the 9 of the time in front,
    // 123 of the 200 x remain. Two such halves make the 264 characters of a line, 266 bytes with
    // its line end.
    const auto pad = [](const std::string& text) { return (text + std::string(132, ' ')).substr(0, 132); };
    const std::string expected = pad("12:00:00 From STNA To APRS Port=1 Via WIDE2-2") + pad("12:00:00 STNA>APRS,WIDE2-1")
        + "\r\n" + pad("12:00:00 " + longData) + pad("12:00:00 " + longData) + "\r\n"
        + pad("12:00:00 From STNA To APRS Port=1 Via ") + pad("12:00:00 Ignored - No Digis") + "\r\n"
        + pad("12:00:00 hello") + std::string(132, ' ') + "\r\n";
    EXPECT_EQ(log, expected);
}

struct RemoteCase {
    const char* name;
    RemoteCommands::RemoteCommand command;
    // Used in both directions: expected as the data this station sends, then heard from QQ7OP, so
    // that the sending and the reading of a command must agree.
    std::string data;
    std::string sentRow;
    std::string obeyedRow;
};

class RemoteCommandRows : public FrameHandlerTest, public ::testing::WithParamInterface<RemoteCase> {};

// What this station tells another and what it is told both leave a row pair in
// the lists and the daily log, the sent one laid out as a frame.
TEST_P(RemoteCommandRows, SentAndObeyedAreShownAndLogged)
{
    ctx.settings.Log = true;
    ctx.settings.DigiTxPath = "WIDE2-2";
    // Sent first, so its row pair comes ahead of the obeyed one in the lists. The path in its row
    // is the DigiTxPath set above.
    handler.SendRemoteCommand("QQ5XY", GetParam().command);
    hear({.From = "QQ7OP", .To = "MYDIGI", .Via = "", .Data = GetParam().data});

    // The only frame is the command sent; the one obeyed is neither repeated nor answered.
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0].Data, GetParam().data);
    EXPECT_EQ(view.in, (std::deque<std::string>{"12:00:00 From MYDIGI To QQ5XY Port=1 Via WIDE2-2",
                                                "12:00:00 " + GetParam().data,
                                                "12:00:00 From QQ7OP To MYDIGI Port=1 Via ",
                                                "12:00:00 " + GetParam().data}));
    EXPECT_EQ(view.out, (std::deque<std::string>{"12:00:00 " + GetParam().sentRow, "",
                                                 "12:00:00 " + GetParam().obeyedRow, ""}));
    // Only the outgoing command carries this mark, although both are shown and logged.
    EXPECT_EQ(view.count(&FrameReport::isCommandSent), 1);
    EXPECT_EQ(view.count(&FrameReport::heardChanged), 0);
    const std::string log = logFile("21122026.txt");
    EXPECT_NE(log.find(GetParam().sentRow), std::string::npos);
    EXPECT_NE(log.find(GetParam().obeyedRow), std::string::npos);
    EXPECT_EQ(errorLogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteCommandRows,
    ::testing::Values(RemoteCase{"DigiOff", RemoteCommands::RemoteCommand::DigiOff, "{{CDIGI OFF",
                                 "Digi Command - Digi Off sent to QQ5XY", "Digi Command - Digi Disabled by QQ7OP"},
                      RemoteCase{"DigiOn", RemoteCommands::RemoteCommand::DigiOn, "{{CDIGI ON",
                                 "Digi Command - Digi On sent to QQ5XY", "Digi Command - Digi Enabled by QQ7OP"},
                      RemoteCase{"Shutdown", RemoteCommands::RemoteCommand::Shutdown, "{{CSHUTDOWN",
                                 "Digi Command - Digi Shutdown sent to QQ5XY", "Digi Command - Digi shutdown by QQ7OP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameHandlerTest, DailyLogChangesFileAtMidnight)
{
    ctx.settings.Log = true;
    // One second before midnight; two seconds later the next frame falls on the new day.
    clock.time = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    hear({});
    clock.advance(2);
    hear({.From = "STNB"});

    const std::string before = logFile("31122026.txt");
    const std::string after = logFile("01012027.txt");
    // One record in each file: two lines of 264 characters and a line end.
    EXPECT_EQ(before.size(), 2u * 266);
    EXPECT_EQ(after.size(), 2u * 266);
    EXPECT_TRUE(before.starts_with("23:59:59 From STNA"));
    EXPECT_TRUE(after.starts_with("00:00:01 From STNB"));
}

TEST_F(FrameHandlerTest, NoLogWhileLogIsOff)
{
    hear({});
    // Not even an empty file may be created.
    EXPECT_EQ(QDir(dataDir.path()).entryList(QDir::Files), QStringList());
}

struct LogFailureCase {
    const char* name;
    // Run before the frame is heard, to make the day's log impossible to open.
    std::function<void(Context&, const QString& dataDir)> block;
};

class LogFailures : public FrameHandlerTest, public ::testing::WithParamInterface<LogFailureCase> {};

TEST_P(LogFailures, AreReportedAndTheFrameStillGoesOutAndIsShown)
{
    ctx.settings.Log = true;
    GetParam().block(ctx, dataDir.path());

    // The failure is caught and logged within the handling of the frame, so it must not come out
    // of the call.
    EXPECT_NO_THROW(hear({}));
    const std::string log = errorLogText();
    EXPECT_NE(log.find("Entry frmMain | AGWDecodedPacket"), std::string::npos) << log;
    EXPECT_NE(log.find("Path/File access error"), std::string::npos) << log;
    EXPECT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(view.in.size(), 2u);
    EXPECT_EQ(view.out.size(), 2u);
    // The failure belongs in the error log and leaves no record in ctx.errors.
    EXPECT_TRUE(ctx.errors.records().empty());
}

// A folder that has the name of the day's file cannot be opened for writing. In the other case the
// file's folder does not exist, and the write must fail instead of creating it.
INSTANTIATE_TEST_SUITE_P(
    Table, LogFailures,
    ::testing::Values(LogFailureCase{"FolderWhereTheFileShouldBe",
                                     [](Context&, const QString& dir) { ASSERT_TRUE(QDir(dir).mkdir("21122026.txt")); }},
                      LogFailureCase{"MissingFolder", [](Context& c, const QString& dir) { c.dataDir = dir + "/missing"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameHandlerTest, MissingDataFolderIsToldAndTheFrameStillHandled)
{
    test::RecordingMessages told;
    // From here on log failures are also told as messages, which are gathered in told.
    ctx.logFailures.attach(&told);
    ctx.settings.Log = true;
    ctx.dataDir = dataDir.path() + "/missing";
    EXPECT_NO_THROW(hear({}));
    EXPECT_NO_THROW(hear({.From = "STNB"}));
    EXPECT_EQ(view.out.size(), 4u);
    EXPECT_EQ(sender.frames.size(), 2u);
    ASSERT_EQ(told.shown.size(), 1u); // once per cause
    EXPECT_NE(told.shown[0].text.find("The daily log " + ctx.dataDir.toStdString()), std::string::npos);
    // told is a local that goes before the context does, so it has to be detached or the context
    // would keep a pointer to a dead object.
    ctx.logFailures.attach(nullptr);
}

TEST_F(FrameHandlerTest, FullDiskKeepsWholeRecordsAndTellsAgainOnlyAfterAWriteWorked)
{
    // Two lines of 266 bytes: 532 for one frame.
    constexpr qint64 Record = 2 * 266;
    test::RecordingMessages told;
    ctx.logFailures.attach(&told);
    ctx.settings.Log = true;
    // Counts only messages about the daily log that were caused by the size limit, so that others
    // cannot upset the numbers.
    const auto dailyLogMessages = [&] {
        return std::count_if(told.shown.begin(), told.shown.end(), [](const auto& m) {
            return m.text.starts_with("The daily log ") && m.text.find("File too large") != std::string::npos;
        });
    };
    // The number of frames sent so far makes each text new, which avoids duplicates. This works
    // because a frame is sent even when its log record fails.
    const auto hearSome = [&](int frames) {
        for (int n = 0; n < frames; ++n)
            hear({.Data = "frame " + std::to_string(sender.frames.size())});
    };
    {
        // The limit is 3 x 532 + 266 = 1862 bytes and holds to the end of the block.
        test::FileSizeLimit limit(3 * Record + Record / 2); // the disk fills half-way through the fourth
        hearSome(5);
    }
    // The started half of the fourth record must be taken back, leaving 1596 bytes. The fourth and
    // fifth frames both fail, but for the same cause, so there is one message.
    EXPECT_EQ(logFile("21122026.txt").size(), 3u * Record);
    EXPECT_EQ(dailyLogMessages(), 1);

    // Without the limit this record is written whole, straight after the third, and the success
    // makes a later failure news again.
    hearSome(1);
    EXPECT_EQ(logFile("21122026.txt").size(), 4u * Record);
    {
        // Leaves 10 bytes, so the next record fails almost at its start. Two more failures bring a
        // single further message.
        test::FileSizeLimit limit(4 * Record + 10);
        hearSome(2);
    }
    EXPECT_EQ(logFile("21122026.txt").size(), 4u * Record);
    EXPECT_EQ(dailyLogMessages(), 2);
    // 5 + 1 + 2 frames, each repeated whether or not it was logged.
    EXPECT_EQ(sender.frames.size(), 8u);
    ctx.logFailures.attach(nullptr);
}

TEST_F(FrameHandlerTest, FailedSendIsReportedAndTheFrameStillRecorded)
{
    sender.failing = true;
    EXPECT_NO_THROW(hear({}));
    // The row shows the repeat that was decided on, whether or not the sender could deliver it;
    // the failure itself is found only in the error log.
    EXPECT_EQ(view.out[0], "12:00:00 STNA>APRS,WIDE2-1");
    EXPECT_NE(errorLogText().find("Connection is not open"), std::string::npos);
    EXPECT_EQ(ctx.repeater.heard().entries().size(), 1u);
    EXPECT_EQ(view.count(&FrameReport::heardChanged), 1);
}

} // namespace
