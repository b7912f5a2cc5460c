// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/Airtime.h"
#include "stats/ChannelStatistics.h"
#include "stats/CountingSender.h"
#include "stats/IGateLog.h"
#include "stats/StatsTable.h"

#include "digipeater/DailyLog.h"
#include "digipeater/FrameHandler.h"
#include "network/DigiMessages.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

using namespace kestrin;

namespace {

// Tests for the airtime arithmetic, the grouping of outcomes, the channel counts and the text made
// from them. The first parts are tables of inputs with results worked out by hand. The fixture
// then plays a list of frames through a FrameHandler on a fake clock, and its reports go both to
// the daily log and to the live ChannelStatistics. Rebuilding from the log must give the same
// buckets as counting live, so a change to one route has to be matched in the other. The last
// tests cover bit rates read from a stored settings file and the message for a missing folder.
struct BitsCase {
    const char* name;
    std::string bytes;
    int bits;
};

class StuffedBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(StuffedBits, CountsAZeroAfterEveryFiveOnes)
{
    EXPECT_EQ(stuffedBits(GetParam().bytes), GetParam().bits);
}

// Bits go out lowest first, which is why 0xF0 followed by 0x01 makes a run of five ones. The zero
// byte is built with std::string(1, '\0') because a "\0" literal would convert to an empty string
// and repeat the first case. The names end up in the test names, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StuffedBits,
    ::testing::Values(BitsCase{"empty", "", 0}, BitsCase{"zero", std::string(1, '\0'), 8},
                      BitsCase{"fiveOnes", "\x1F", 9},  // 11111 000: one stuffed
                      BitsCase{"flagPattern", "\x7E", 9}, // 0 111111 0: six ones in a row, stuffed after five
                      BitsCase{"fourOnes", "\x0F", 8},
                      BitsCase{"runAcrossBytes", "\xF0\x01", 17}, // 0000 1111, then 1: five ones across the byte edge
                      BitsCase{"allOnes", "\xFF\xFF", 19}),       // stuffed after the 5th, 10th and 15th
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCheckSequence, IsTheX25CheckValue)
{
    // The standard check input of CRC-16/X-25. The result depends on bit order, start value and
    // final inversion together, so a slip in one of them shows here.
    EXPECT_EQ(frameCheckSequence("123456789"), 0x906E);
}

struct AirtimeCase {
    const char* name;
    // Via is a comma-separated path and costs seven bytes per entry: "WIDE1-1,WIDE2-1" adds 14.
    std::string From, To, Via, Data;
    int baud;
    // Written as bits * 1000 / baud, so 160 bits last about 133.3 ms at 1200 and 16.7 ms at 9600.
    double ms;
};

class Airtime : public ::testing::TestWithParam<AirtimeCase> {};

TEST_P(Airtime, IsTheStuffedFrameBetweenTwoFlagsAtTheBitRate)
{
    const AirtimeCase& c = GetParam();
    // One bit lasts about 0.1 ms at 9600, so this tolerance still catches a single stuffed bit too
    // many or too few.
    EXPECT_NEAR(airtimeMs(c.From, c.To, c.Via, c.Data, c.baud), c.ms, 1e-6);
}

// Worked out bit by bit: addresses, control, PID, info and check sequence, stuffed, plus 16 flag bits.
INSTANTIATE_TEST_SUITE_P(
    Frames, Airtime,
    ::testing::Values(
        // 18 bytes, nothing stuffed: 144 + 16 = 160 bits.
        AirtimeCase{"shortest", "QQ1AB", "APZKES", "", "", 1200, 160 * 1000.0 / 1200},
        AirtimeCase{"shortestAt9600", "QQ1AB", "APZKES", "", "", 9600, 160 * 1000.0 / 9600},
        // 52 bytes, one stuffed bit: 416 + 1 + 16.
        AirtimeCase{"position", "QQ1AB", "APZKES", "WIDE1-1,WIDE2-1", "!4903.50N/07201.75W#", 1200,
                    433 * 1000.0 / 1200},
        // 28 bytes, 16 bits stuffed in the ten 0xFF: 224 + 16 + 16.
        AirtimeCase{"allOnes", "QQ1AB", "APZKES", "", std::string(10, '\xFF'), 1200, 256 * 1000.0 / 1200},
        // 125 bytes, one bit stuffed.
        AirtimeCase{"long", "QQ1AB", "APRS", "WIDE2-2", std::string(100, '\0'), 1200, 1017 * 1000.0 / 1200},
        // Not an address: seven bytes each, unstuffed, 30 bytes.
        AirtimeCase{"unencodable", "QQ1AB", "APRS", "TOOLONGCALL", "hello", 1200, (30 * 8 + 16) * 1000.0 / 1200}),
    [](const auto& info) { return std::string(info.param.name); });

struct PercentCase {
    const char* name;
    double ms;
    int64_t spanSeconds;
    double percent;
};

void PrintTo(const PercentCase& c, std::ostream* os)
{
    *os << c.ms << " ms in " << c.spanSeconds << " s";
}

class AirtimePercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(AirtimePercent, IsTheShareOfTheSpan)
{
    EXPECT_DOUBLE_EQ(airtimePercent(GetParam().ms, GetParam().spanSeconds), GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, AirtimePercent,
    ::testing::Values(PercentCase{"sixSecondsInTenMinutes", 6000, 600, 1.0},
                      PercentCase{"aFullHour", 3600000, 3600, 100.0},
                      PercentCase{"halfASecondInAMinute", 500, 60, 500.0 / 600},
                      PercentCase{"silence", 0, 3600, 0.0},
                      PercentCase{"noSpan", 6000, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The call is replaced by an ellipsis so that outcomes differing only in the station share one
// count. A plain reason passes unchanged, and a position command, call included, shrinks to "Digi
// Command".
TEST(ReasonOf, GroupsTheOutcomesThatNameAStation)
{
    EXPECT_EQ(reasonOf("Dup Failed"), "Dup Failed");
    EXPECT_EQ(reasonOf("Ignored Digi from QQ5XX"), "Ignored Digi from …");
    EXPECT_EQ(reasonOf("Digi Command - Refused from QQ9ZZ"), "Digi Command - Refused from …");
    EXPECT_EQ(reasonOf("Digi Command -  Digi position QQ7OP"), "Digi Command");
}

struct Heard {
    // Seconds since the frame before, not since the start: the list spans 1083 seconds in all.
    int afterSeconds;
    std::string From = "STNA", To = "APRS", Via = "WIDE1-1", Data = "hello";
    // Counted from 1, while the settings arrays count from 0: port 2 takes its bit rate from
    // PortBaud[1].
    int Port = 1;
};

// The frames of data/21122026.txt: every outcome that matters, on two ports,
// across two buckets.
const std::vector<Heard> LoggedFrames = {
    {0, "STNA", "APRS", "WIDE1-1", "!4903.50N/07201.75W#", 1},
    {3, "STNA", "APRS", "WIDE1-1", "!4903.50N/07201.75W#", 1}, // a duplicate
    {60, "QQ0MY", "APRS", "WIDE2-1", "own", 1},
    {60, "STNB", "APRS", "WIDE2-1", "wrong port", 3},
    {240, "STNC", "APRS", "QQ5XX*,WIDE2-1", "through a digi not allowed", 1},
    {240, "STND", "APRS", "QQ2DG*,WIDE2-1", "through an allowed digi", 1},
    {120, "STNE", "APRS", "WIDE1-1", "at 9600", 2},
    {60, "QQ7OP", "MYDIGI", "", "{{P4903.50N07201.75W", 1},
    {300, "STNA", "APRS", "QQ2DG*,WIDE1*,WIDE2-1", "twice through", 1},
};

class Statistics : public ::testing::Test, protected test::ContextFixture {
protected:
    // The body runs after the members are built, so what is set here reaches them only if they
    // look at ctx.settings when a frame arrives.
    Statistics()
    {
        DigiSettings& s = ctx.settings;
        s.Enabled = true;
        s.Log = true;
        s.Callsign = "QQ0MY";
        s.SubAlias = "MYDIGI";
        s.Alias = "RELAY,WIDE";
        s.EnableWide = true;
        s.Dupe = 9;
        s.Buffer = 500;
        s.PortBaud[1] = 9600;
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = ctx.portEnabled[1] = true;
        ctx.digiFrom[0].DigiFrom = "QQ2DG";
        ctx.digiFrom[0].bDigiFrom = true;
        // Log and live counts get the same report, which is what makes comparing them meaningful.
        QObject::connect(&handler, &FrameHandler::reported, &handler, [this](const FrameReport& report) {
            dailyLog.record(report);
            live.record(report, ctx.clock.utcSeconds());
        });
    }

    // The clock moves before the frame is handed over, so the duplicate arrives 3 seconds after
    // its original, inside the Dupe value of 9.
    void hearAll()
    {
        for (const Heard& f : LoggedFrames) {
            clock.advance(f.afterSeconds);
            handler.AGWDecodedPacket(f.From, f.To, f.Via, f.Data, static_cast<int>(f.Data.size()), "U", f.Port);
        }
    }

    test::RecordingSender sender;
    test::RecordingMonitor monitor;
    // Declaration order matters from here on: live goes into messageSender, that into messages,
    // and messages into handler.
    ChannelStatistics live{ctx.settings};
    // Wraps sender for messages alone. The handler gets the bare sender, so frames it sends
    // through that do not pass this counter.
    CountingSender messageSender{sender, live, ChannelStatistics::Sent::Message, ctx.clock};
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, messageSender, monitor};
    FrameHandler handler{ctx, sender, messages};
    DailyLog dailyLog{ctx};
};

TEST_F(Statistics, RebuiltFromTheDailyLogEqualsThoseKeptLive)
{
    hearAll();
    ChannelStatistics rebuilt(ctx.settings);
    rebuilt.rebuild(QStringLiteral(KESTRIN_STATS_DATA), clock.now());

    EXPECT_EQ(rebuilt.buckets(), live.buckets());
    for (const int64_t span : {ChannelStatistics::BucketSeconds, ChannelStatistics::KeptSeconds}) {
        const int64_t now = clock.utcSeconds();
        EXPECT_EQ(rebuilt.topSources(now, span, CallTally::MaxCalls), live.topSources(now, span, CallTally::MaxCalls));
        EXPECT_EQ(rebuilt.topDigis(now, span, CallTally::MaxCalls), live.topDigis(now, span, CallTally::MaxCalls));
    }
    const Tally day = live.total(clock.utcSeconds(), ChannelStatistics::DaySeconds);
    EXPECT_EQ(day.heard, 9);
    EXPECT_EQ(day.repeated, 4);
    const std::map<std::string, int> reasons = {{"Digi Command", 1},
                                                {"Dup Failed", 1},
                                                {"Ignored - My Station", 1},
                                                {"Ignored - Wrong Port", 1},
                                                {"Ignored Digi from …", 1}};
    EXPECT_EQ(day.reasons, reasons);
    EXPECT_EQ(live.topSources(clock.utcSeconds(), ChannelStatistics::DaySeconds, 2),
              (CallCounts{{"STNA", 3}, {"QQ0MY", 1}}));
    EXPECT_EQ(live.topDigis(clock.utcSeconds(), ChannelStatistics::DaySeconds, 5),
              (CallCounts{{"QQ2DG", 2}, {"QQ5XX", 1}}));
    // The repo's log is the one the station writes for these frames.
    QFile written(QDir(dataDir.path()).filePath(QStringLiteral("21122026.txt")));
    QFile kept(QStringLiteral(KESTRIN_STATS_DATA "/21122026.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), kept.readAll());
}

// A frame taken by two routes is heard once and counted as repeated on each port, live and from the log.
TEST_F(Statistics, EachRoutesOutcomeCountsOnItsPortLiveAndRebuilt)
{
    ctx.settings.Routes[0] = "1>1";
    ctx.settings.Routes[1] = "1>2 t/w";
    hearAll();
    handler.AGWDecodedPacket("QQ7NP", "APRS", "WIDE2-1", "_10090556c220s004g005t077", 25, "U", 1);
    ChannelStatistics rebuilt(ctx.settings);
    rebuilt.rebuild(dataDir.path(), clock.now());

    EXPECT_EQ(rebuilt.buckets(), live.buckets());
    const Tally day = live.total(clock.utcSeconds(), ChannelStatistics::DaySeconds);
    EXPECT_EQ(day.heard, 10);
    Tally second;
    for (const auto& [key, bucket] : live.buckets())
        if (key.second == 2)
            second.add(bucket.tally);
    EXPECT_EQ(second.heard, 1); // the one frame heard there, which no route repeats
    EXPECT_EQ(second.reasons["Ignored - No Route"], 1);
    EXPECT_EQ(second.repeated, 1); // the weather, routed from the first port
    EXPECT_GT(second.sentMs, 0);
    EXPECT_GT(second.reasons["Ignored - Filter"], 0); // the frames the route's filter kept off it
}

// A command sent is a row pair of the daily log, but no frame heard.
TEST_F(Statistics, ARemoteCommandSentCountsAsAMessageLiveAndRebuilt)
{
    hearAll();
    handler.SendRemoteCommand("QQ2DG", RemoteCommands::RemoteCommand::DigiOff);
    ChannelStatistics rebuilt(ctx.settings);
    // Reads the folder this run wrote, because the kept log has no command in it.
    rebuilt.rebuild(dataDir.path(), clock.now());

    EXPECT_EQ(rebuilt.buckets(), live.buckets());
    const Tally day = live.total(clock.utcSeconds(), ChannelStatistics::DaySeconds);
    EXPECT_EQ(day.heard, 9);
    EXPECT_EQ(day.messages, 1);
    EXPECT_GT(day.sentMs, 0);
}

// A log as the station wrote it, with a run of bytes without a line end spliced
// in before its records: the run is read through, the records are still counted.
TEST_F(Statistics, ALineLongerThanAnyRecordIsPassedOverAndTheRecordsStillCount)
{
    hearAll();
    QFile kept(QStringLiteral(KESTRIN_STATS_DATA "/21122026.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    QFile spliced(QDir(dataDir.path()).filePath(QStringLiteral("21122026.txt")));
    ASSERT_TRUE(spliced.open(QIODevice::WriteOnly | QIODevice::Truncate));
    spliced.write(QByteArray(300 * 1024, 'x') + "\r\n" + kept.readAll());
    spliced.close();

    ChannelStatistics rebuilt(ctx.settings);
    rebuilt.rebuild(dataDir.path(), clock.now());
    EXPECT_EQ(rebuilt.buckets(), live.buckets());
}

// Past its cap the table forgets the calls counted least, the oldest of them first,
// so a flood of one-frame calls never pushes out the ones heard most.
TEST_F(Statistics, PerCallCountsAreCappedAndKeepTheCallsHeardMost)
{
    ChannelStatistics counted(ctx.settings);
    FrameReport report;
    report.port = 1;
    const auto hearFrom = [&](const std::string& from, const std::string& via) {
        report.packet.From = from;
        report.packet.Via = via;
        counted.record(report, clock.utcSeconds());
    };
    for (int i = 0; i < 5; ++i)
        hearFrom("STNA", "QQ2DG*,WIDE2-1");
    hearFrom("STNB", "");
    hearFrom("STNB", "");
    constexpr int Flood = 2 * CallTally::MaxCalls;
    for (int i = 0; i < Flood; ++i) {
        hearFrom("QF" + std::to_string(i), "QD" + std::to_string(i) + "*");
        if (i == Flood / 2)
            clock.advance(ChannelStatistics::BucketSeconds); // one table across the buckets
    }

    EXPECT_EQ(counted.buckets().size(), 2u);
    EXPECT_EQ(counted.sources().size(), CallTally::MaxCalls);
    EXPECT_EQ(counted.digis().size(), CallTally::MaxCalls);
    EXPECT_EQ(counted.topSources(clock.utcSeconds(), ChannelStatistics::DaySeconds, 2),
              (CallCounts{{"STNA", 5}, {"STNB", 2}}));
    EXPECT_EQ(counted.topDigis(clock.utcSeconds(), ChannelStatistics::DaySeconds, 1), (CallCounts{{"QQ2DG", 5}}));
    // The newest of the one-frame calls are the ones kept.
    const CallCounts kept = counted.topSources(clock.utcSeconds(), ChannelStatistics::DaySeconds, CallTally::MaxCalls);
    EXPECT_EQ(std::ranges::count(kept, std::pair<std::string, int>("QF" + std::to_string(Flood - 1), 1)), 1);
    EXPECT_EQ(std::ranges::count(kept, std::pair<std::string, int>("QF0", 1)), 0);
    EXPECT_EQ(counted.total(clock.utcSeconds(), ChannelStatistics::DaySeconds).heard, 7 + Flood);
}

TEST_F(Statistics, TheBitRateOfThePortSetsTheAirtime)
{
    hearAll();
    const auto& buckets = live.buckets();
    // The second half of a bucket's key is the port. STNE's is the one frame on port 2, so that
    // tally must equal the airtime of a single frame.
    const auto port2 = std::ranges::find_if(buckets, [](const auto& b) { return b.first.second == 2; });
    ASSERT_NE(port2, buckets.end());
    EXPECT_NEAR(port2->second.tally.heardMs,
                airtimeMs("STNE", "APRS", "WIDE1-1", "at 9600", 9600), 1e-9);
}

TEST_F(Statistics, KeepsFortyEightHoursAndSeriesFillEmptyBuckets)
{
    hearAll();
    clock.advance(47 * 3600);
    std::vector<ChannelStatistics::Slot> day = live.series(clock.utcSeconds(), ChannelStatistics::DaySeconds);
    EXPECT_EQ(day.size(), 144u);
    EXPECT_EQ(live.total(clock.utcSeconds(), ChannelStatistics::DaySeconds).heard, 0);
    EXPECT_EQ(live.total(clock.utcSeconds(), ChannelStatistics::KeptSeconds).heard, 9);
    // A frame two days on prunes the old buckets.
    clock.advance(3600);
    handler.AGWDecodedPacket("STNZ", "APRS", "WIDE1-1", "later", 5, "U", 1);
    EXPECT_EQ(live.buckets().size(), 1u);
    EXPECT_EQ(live.sources().size(), 1u) << "the calls of the pruned buckets go with them";
    EXPECT_EQ(live.topSources(clock.utcSeconds(), ChannelStatistics::KeptSeconds, 5), (CallCounts{{"STNZ", 1}}));
    EXPECT_EQ(live.running().heard, 10); // the running counters are never pruned
}

TEST_F(Statistics, TheTableHasTwentyFourHoursAndATotalsLine)
{
    hearAll();
    const std::string table = statsTable(live, clock.now());
    const size_t lines = static_cast<size_t>(std::ranges::count(table, '\n'));
    EXPECT_EQ(lines, 1 + 24 + 1) << table; // heading, the hours, totals
    EXPECT_TRUE(table.ends_with("Total: heard 9, repeated 4, Digi Command 1, Dup Failed 1, Ignored - My Station 1, "
                                "Ignored - Wrong Port 1, Ignored Digi from … 1\n"))
        << table;
    // The first 58 characters end right after the beacon count; the rest of the line is not
    // compared. Not repeated is 9 - 4 = 5.
    EXPECT_EQ(hourSummary(live, clock.now()).substr(0, 58),
              "last hour: heard 9, repeated 4, not repeated 5, beacons 0,");
}

// The IGate's counts have a log of their own beside the daily log: read back with it, they are
// what was counted live, and --stats gives them under the totals.
TEST_F(Statistics, TheIGateCountsAreRebuiltFromTheirLogAsKeptLive)
{
    hearAll();
    IGateLog igateLog(ctx);
    const struct {
        int afterSeconds;
        IGateCount kind;
        std::string why;
    } counts[] = {
        {0, IGateCount::Up, ""},
        {5, IGateCount::NotUp, "NOGATE in the path"},
        {5, IGateCount::NotUp, "left out by RfToIsFilter: -b/QQ1AB excludes QQ1AB"},
        {700, IGateCount::Down, ""}, // the next bucket
        {0, IGateCount::NotDown, "over TxLimit"},
        {0, IGateCount::NotUp, "NOGATE in the path"},
    };
    for (const auto& c : counts) {
        clock.advance(c.afterSeconds);
        live.igate(c.kind, c.why, clock.utcSeconds());
        igateLog.record(c.kind, c.why);
    }
    ChannelStatistics rebuilt(ctx.settings);
    rebuilt.rebuild(dataDir.path(), clock.now());
    EXPECT_EQ(rebuilt.buckets(), live.buckets());
    const std::string table = statsTable(rebuilt, clock.now());
    EXPECT_TRUE(table.ends_with("Ignored Digi from … 1\nIGate: gated up 1, gated down 1; not up: NOGATE in the path 2, "
                                "left out by RfToIsFilter: -b/QQ1AB excludes QQ1AB 1; not down: over TxLimit 1\n"))
        << table;

    // With Log=False nothing is written, as the daily log is not.
    const QString path = QDir(dataDir.path()).filePath(igateLogName(clock.now().date()));
    const qint64 size = QFileInfo(path).size();
    ctx.settings.Log = false;
    igateLog.record(IGateCount::Up, "");
    EXPECT_EQ(QFileInfo(path).size(), size);

    // A write that fails is told, with what to do, and the station goes on.
    ctx.settings.Log = true;
    test::RecordingMessages told;
    ctx.logFailures.attach(&told);
    {
        test::FileSizeLimit limit(static_cast<rlim_t>(size));
        igateLog.record(IGateCount::Up, "");
    }
    EXPECT_EQ(QFileInfo(path).size(), size);
    ASSERT_EQ(told.shown.size(), 1u);
    EXPECT_EQ(told.shown[0].text, "The IGate log " + path.toStdString() +
                                      " cannot be written (File too large): the IGate's counts are not logged until "
                                      "it can. Check that the folder can be written by this user and that its disk "
                                      "has free space.");
}

struct IGateLogLineCase {
    const char* line;
    std::optional<IGateCount> kind; // none: not a line of the log
    const char* why = "";
};

class IGateLogLine : public ::testing::TestWithParam<IGateLogLineCase> {};

TEST_P(IGateLogLine, IsReadBackOrPassedOver)
{
    const IGateLogLineCase& c = GetParam();
    const std::optional<IGateLogEntry> entry = readIGateLogLine(c.line);
    ASSERT_EQ(entry.has_value(), c.kind.has_value());
    if (!entry)
        return;
    EXPECT_EQ(entry->time, QTime(12, 0, 5));
    EXPECT_EQ(entry->kind, *c.kind);
    EXPECT_EQ(entry->why, c.why);
    // Written again, it is the same line.
    EXPECT_EQ(igateLogLine(entry->time, entry->kind, entry->why), std::string(c.line) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IGateLogLine,
    ::testing::Values(IGateLogLineCase{"12:00:05 up", IGateCount::Up},
                      IGateLogLineCase{"12:00:05 down", IGateCount::Down},
                      IGateLogLineCase{"12:00:05 not up NOGATE in the path", IGateCount::NotUp, "NOGATE in the path"},
                      IGateLogLineCase{"12:00:05 not down over TxLimit", IGateCount::NotDown, "over TxLimit"},
                      IGateLogLineCase{"12:00:05 not up", std::nullopt},   // a drop without its reason
                      IGateLogLineCase{"12:00:05 upward", std::nullopt},
                      IGateLogLineCase{"12:00:05 up ", std::nullopt},
                      IGateLogLineCase{"24:00:05 up", std::nullopt},
                      IGateLogLineCase{"12:00:05up", std::nullopt},
                      IGateLogLineCase{"", std::nullopt}));

// QQ1AB>APRS with 130 bytes of text: 14 address bytes, control, PID, the text and the check
// sequence are 148 bytes, none stuffed, and two flags: 1200 bits, 1 s at 1200 bit/s.
// Heard 36 times in the hour and not repeated: 36 s of 3600 s.
TEST_F(Statistics, TheHourlySummaryGivesTheAirtime)
{
    const std::string text(130, 'x');
    for (int i = 0; i < 36; ++i) {
        clock.advance(60);
        handler.AGWDecodedPacket("QQ1AB", "APRS", "", text, static_cast<int>(text.size()), "U", 1);
    }
    const std::string summary = hourSummary(live, clock.now());
    EXPECT_TRUE(summary.starts_with("last hour: heard 36, repeated 0, not repeated 36,")) << summary;
    EXPECT_TRUE(summary.ends_with(", airtime 1.0 %")) << summary;
}

// --stats estimates the airtime at the station's bit rates.
TEST(StatsCommand, TakesTheBitRatesFromTheStore)
{
    QTemporaryDir store;
    EXPECT_EQ(storedSettings(store.path()).PortBaud[0], 0); // no Kestrin.ini: 1200, the default
    QFile ini(QDir(store.path()).filePath(QStringLiteral("Kestrin.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && ini.write("[Digi]\nPortBaud 0=9600\n") > 0);
    // Closing flushes the buffered text to disk; without it the next read could still find an
    // empty file.
    ini.close();
    EXPECT_EQ(storedSettings(store.path()).PortBaud[0], 9600);
}

// Failure is reported twice, by the false result and by a message on the error stream that names
// the folder.
TEST(StatsCommand, AMissingFolderIsTold)
{
    std::ostringstream out, err;
    EXPECT_FALSE(runStats(QStringLiteral("/nonexistent/kestrin"), QStringLiteral("/nonexistent/store"),
                          QDateTime::currentDateTime(), out, err));
    EXPECT_NE(err.str().find("/nonexistent/kestrin does not exist"), std::string::npos);
}

// Distinct sources by the hundred thousand, each through a digipeater of its own,
// ten a second: every per-station table stays at its cap, and what the duplicate
// window holds is still known.
class Crowd : public ::testing::Test, protected test::ContextFixture {
protected:
    static constexpr int Sources = 100000;

    class CountingSender final : public FrameSender {
    public:
        int sent = 0;
        void SendUIFrame(const std::string&, const std::string&, const std::string&, const std::string&, int,
                         const std::string&) override
        {
            ++sent;
        }
    };

    Crowd()
    {
        DigiSettings& s = ctx.settings;
        s.Enabled = s.EnableWide = true;
        s.Callsign = "QQ0MY";
        s.SubAlias = "MYDIGI";
        s.Dupe = 30;
        s.MaxPerSourcePerMinute = 2;
        s.NewDigisAllowed = true;
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = true;
        QObject::connect(&handler, &FrameHandler::reported, &handler,
                         [this](const FrameReport& report) { statistics.record(report, ctx.clock.utcSeconds()); });
    }

    static std::string source(int n) { return "QS" + std::to_string(n); }
    void hear(int n, const std::string& data)
    {
        handler.AGWDecodedPacket(source(n), "APRS", "QD" + std::to_string(n) + "*,WIDE2-2", data,
                                 static_cast<int>(data.size()), "U", 1);
    }

    CountingSender sender;
    test::RecordingMonitor monitor;
    DigiMessages messages{ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, sender, monitor};
    FrameHandler handler{ctx, sender, messages};
    ChannelStatistics statistics{ctx.settings};
};

// Two days of a busy channel, 200 new stations every ten minutes: the per-call counts of the
// statistics, the heard list and the rate-limit buckets end no larger than they were two hours in.
TEST_F(Crowd, TwoDaysOfNewStationsEndNoLargerThanTwoHoursIn)
{
    const auto sizes = [&] {
        return std::vector<size_t>{statistics.sources().size(), statistics.digis().size(),
                                   ctx.repeater.heard().entries().size(), ctx.repeater.rateLimitedSources()};
    };
    constexpr int StepSeconds = 600;
    std::vector<size_t> twoHoursIn;
    int n = 0;
    for (int step = 1; step <= ChannelStatistics::KeptSeconds / StepSeconds; ++step) {
        for (int i = 0; i < 200; ++i)
            hear(n++, "beacon");
        clock.advance(StepSeconds);
        if (step == 2 * 3600 / StepSeconds)
            twoHoursIn = sizes();
    }
    const std::vector<size_t> atEnd = sizes();
    ASSERT_EQ(atEnd.size(), twoHoursIn.size());
    for (size_t table = 0; table < atEnd.size(); ++table)
        EXPECT_LE(atEnd[table], twoHoursIn[table]) << "sources, digis, heard, rate limit: " << table;
}

TEST_F(Crowd, EveryPerStationTableStaysAtItsCap)
{
    for (int n = 0; n < Sources; ++n) {
        hear(n, "beacon");
        clock.time = clock.time.addMSecs(100);
    }
    EXPECT_EQ(sender.sent, Sources);
    const size_t heard = ctx.repeater.heard().entries().size();
    EXPECT_LE(heard, HeardStations);
    EXPECT_GE(heard, 10u * 30); // the last 30 s
    EXPECT_LE(ctx.repeater.rateLimitedSources(), RateLimit::MaxSources);
    EXPECT_NE(findDigiFrom(ctx.digiFrom, "QD" + std::to_string(Sources - 1)), nullptr);
    EXPECT_FALSE(ctx.digiFrom[TableSize - 1].DigiFrom.empty());
    EXPECT_LE(statistics.sources().size(), CallTally::MaxCalls);
    EXPECT_LE(statistics.digis().size(), CallTally::MaxCalls);
    EXPECT_LE(statistics.buckets().size(),
              static_cast<size_t>(ChannelStatistics::KeptSeconds / ChannelStatistics::BucketSeconds) + 1);

    // Copies of frames heard up to the window's edge are still stopped as duplicates, older ones are not.
    hear(Sources - 1, "beacon");
    EXPECT_EQ(handler.packet().Message, "Dup Failed");
    hear(Sources - 300, "beacon"); // 29.9 s ago
    EXPECT_EQ(handler.packet().Message, "Dup Failed");
    hear(Sources - 400, "beacon"); // 39.9 s ago: out of the window, and its bucket is not spent
    EXPECT_EQ(handler.packet().Message, "");
}

} // namespace
