// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/IGateStation.h"

#include "base/Clock.h"
#include "digipeater/FrameReport.h"
#include "errors/EnhancedErrors_Module.h"
#include "transport/FrameSender.h"

#include <QString>

namespace kestrin {

namespace {

// Carries APRS traffic between the radio side and an APRS-IS link, and lets a fill-in digipeater
// step in while the link is away. Heard frames enter at frameHeard, are judged by UpJudge and
// leave through link; lines from the link enter at lineFromIs, are judged by down and leave
// through rf. The two paths share down, which frameHeard tells who is on the air, and the tally.
// The link's signals drive reachable, which acts on a change only. Until start has made a link,
// heard frames are passed over.
std::vector<std::string> serverList(const std::string& servers)
{
    std::vector<std::string> list;
    for (const QString& server : QString::fromStdString(servers).split(',', Qt::SkipEmptyParts))
        if (const QString trimmed = server.trimmed(); !trimmed.isEmpty())
            list.push_back(trimmed.toStdString());
    return list;
}

// "per minute/per 5 minutes"; what cannot be read keeps the default.
std::pair<int, int> txLimit(const std::string& text)
{
    // Anything but two whole numbers from zero up gives 6 and 10: "6", "6/x", "6/10/2" and "-1/5"
    // all do, while "0/0" is taken as it stands. value() answers a missing part with an empty
    // string, which toInt refuses.
    const QStringList parts = QString::fromStdString(text).split('/');
    bool minuteRead = false, fiveRead = false;
    const int minute = parts.value(0).trimmed().toInt(&minuteRead);
    const int five = parts.value(1).trimmed().toInt(&fiveRead);
    if (parts.size() != 2 || !minuteRead || !fiveRead || minute < 0 || five < 0)
        return {6, 10};
    return {minute, five};
}

// The filter of this text, parsed again only when the text changes.
const PacketFilter* parsedFilter(const std::string& text, std::string& parsedText,
                                 std::variant<PacketFilter, FilterError>& parsed)
{
    // A text that fails is remembered too, so it is not parsed again for each frame. The null
    // answer leaves the FilterError in parsed, where judge reads it.
    if (text != parsedText) {
        parsedText = text;
        parsed = PacketFilter::parse(parsedText);
    }
    return std::get_if<PacketFilter>(&parsed);
}

} // namespace

IGateStation::IGateStation(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                           FrameSender& rf, std::string version, LinkTiming timing)
    : log(log), clock(clock), settings(settings), messages(messages), rf(rf), version(std::move(version)),
      timing(timing)
{
    // Connected once here, as start can run again for a new link and would add a second
    // connection.
    connect(&statusTimer, &QTimer::timeout, this, &IGateStation::sendStatus);
}

IGateStation::~IGateStation() = default;

std::string igateCall(const DigiSettings& settings)
{
    // The login, the status line, both verdicts and the frames sent on the radio take the call
    // from here, so they agree.
    return settings.IGateCallsign.empty() ? settings.SubAlias : settings.IGateCallsign;
}

igate::AprsIsLogin IGateStation::loginOf() const
{
    return {serverList(settings.IGateServers), igateCall(settings), settings.IGatePasscode, version,
            settings.IGateFilter};
}

void IGateStation::start()
{
    // Set before the early return, so that a later settingsChanged can bring the link up once it
    // is enabled.
    wanted = true;
    if (!enabled() || link)
        return;
    loginInUse = loginOf();
    statusMinutesInUse = settings.IGateStatusMinutes;
    link = std::make_unique<igate::AprsIsConnection>(log, clock, loginInUse, messages, timing);
    // The signals are connected before link->start, so none is missed. reachable goes first, which
    // leaves the connected text as the last state.
    connect(link.get(), &Transport::ready, this, [this] {
        reachable(true);
        setState("IGate: " + link->connectedText());
    });
    connect(link.get(), &igate::AprsIsConnection::lineReceived, this, &IGateStation::lineFromIs);
    connect(link.get(), &Transport::lost, this, [this] { reachable(false); });
    connect(link.get(), &Transport::attemptFailed, this, [this] { reachable(false); });
    if (settings.IGateStatusMinutes > 0) {
        // The timer takes milliseconds: 30 minutes give 1800000. The first status goes out after
        // one full interval, not at the connect.
        statusTimer.setInterval(settings.IGateStatusMinutes * 60000);
        statusTimer.start();
    }
    setState("IGate: connecting to APRS-IS");
    link->start();
}

void IGateStation::settingsChanged()
{
    // Nothing happens before start or after stop, nor when the login and the interval are still
    // those the link was built with. Other settings, such as the two filters, are read at each use
    // and need no new link.
    if (!wanted || (link && enabled() && loginOf() == loginInUse && settings.IGateStatusMinutes == statusMinutesInUse))
        return;
    statusTimer.stop();
    if (link) {
        link->disconnectEngine();
        link.reset();
    }
    if (enabled()) {
        start();
        return;
    }
    reachable(true); // a fill-in digipeater goes back to what it was
    setState("IGate: off");
}

void IGateStation::stop()
{
    wanted = false;
    statusTimer.stop();
    if (link)
        link->stop();
}

void IGateStation::reachable(bool up)
{
    // Each failed attempt calls here, but only a change gets through, so the fallback is not asked
    // again at every retry.
    if (away == !up)
        return;
    away = !up;
    // Only a change of the station's digipeating makes a row of its own.
    const bool digipeating = settings.IGateDigiWhenIsDown && fallback && fallback(away);
    if (away)
        setState(digipeating ? "IGate: APRS-IS unreachable, fill-in digipeating on" : "IGate: not connected");
    else if (digipeating)
        setState("IGate: APRS-IS back, fill-in digipeating off");
}

void IGateStation::fillInEnded()
{
    if (away)
        setState("IGate: not connected");
}

bool FillInFallback::set(bool on)
{
    // A refusal leaves active false, so the later set(false) returns here as well and the
    // operator's own digipeating is not switched off.
    if (on == active || (on && settings.Enabled))
        return false; // a digipeater already digipeats
    active = on;
    if (on) {
        // Saved before they are overwritten: a MaxHops of 3 becomes 1 for the fill-in and is 3
        // again after it.
        directOnly = settings.DirectOnly;
        maxHops = settings.MaxHops;
        settings.DirectOnly = true;
        settings.MaxHops = 1;
    } else {
        settings.DirectOnly = directOnly;
        settings.MaxHops = maxHops;
    }
    settings.Enabled = on;
    log.AppendNotice(on ? "IGate: APRS-IS unreachable, fill-in digipeating on (DigiWhenIsDown)"
                        : "IGate: APRS-IS back, fill-in digipeating off (DigiWhenIsDown)");
    return true;
}

void FillInFallback::undo(DigiSettings& s) const
{
    // Works on the settings handed in and leaves active set, so redo can take the fill-in up again
    // afterwards.
    if (!active)
        return;
    s.Enabled = false;
    s.DirectOnly = directOnly;
    s.MaxHops = maxHops;
}

void FillInFallback::redo()
{
    if (!active)
        return;
    // The dialog wrote the operator's values over the fill-in's.
    if (settings.Enabled || !settings.IGateDigiWhenIsDown) {
        active = false;
        log.AppendNotice("IGate: fill-in digipeating ended in Setup (DigiWhenIsDown)");
        if (ended)
            ended();
        return;
    }
    // The new values replace the saved ones, so the end of the fill-in restores what the operator
    // set last.
    directOnly = settings.DirectOnly;
    maxHops = settings.MaxHops;
    settings.DirectOnly = true;
    settings.MaxHops = 1;
    settings.Enabled = true;
}

void IGateStation::ownFrame(const std::string& From, const std::string& To, const std::string& Data)
{
    // APRS-IS is read line by line, so the data is cut at its first CR or LF: "ab", CR, "cd" goes
    // out as "ab".
    if (link)
        link->sendLine(From + '>' + To + ",TCPIP*:" + Data.substr(0, Data.find_first_of("\r\n")));
}

void IGateStation::sendStatus()
{
    if (link)
        link->sendLine(igateCall(settings) + ">APZKES,TCPIP*:" +
                       igate::statusText(tally.gatedDown,
                                         down.heardOnRfWithin(settings.IGateHeardMinutes, clock.utcSeconds())));
}

void IGateStation::setState(std::string text)
{
    if (text == state)
        return;
    state = std::move(text);
    emit stateChanged(state);
}

igate::UpVerdict UpJudge::judge(const igate::HeardFrame& frame)
{
    // An expression that cannot be read passes nothing: a mistake is never taken for no filter.
    const PacketFilter* const upFilter = parsedFilter(settings.RfToIsFilter, filterText, filter);
    if (!upFilter)
        return {{}, "RfToIsFilter cannot be read, " + std::get<FilterError>(filter).text()};
    igate::UpSettings up;
    up.igateCall = igateCall(settings);
    for (const std::string& own : {up.igateCall, settings.Callsign, settings.SubAlias})
        if (!own.empty())
            up.ownCalls.push_back(own);
    up.transmits = settings.IGateTx;
    up.filter = upFilter;
    return igate::gateUp(frame, up);
}

void IGateStation::frameHeard(const FrameReport& report)
{
    if (!link || report.command || report.isHeldRepeat() || report.isCommandSent())
        return;
    const Packet& p = report.packet;
    const qint64 now = clock.utcSeconds();
    // Noted before the verdict, since a station whose frame is not gated was still heard, and the
    // status line reports from this same record.
    down.heardOnRf(p.From, igate::hopsTaken(p.Via), now);
    if (report.repeated)
        down.sentOnRf(p.From, p.Received, now);
    const igate::UpVerdict verdict = up.judge({p.From, p.To, p.Via, p.Received});
    if (!verdict.gated()) {
        ++tally.dropped[verdict.why];
        count(IGateCount::NotUp, verdict.why);
        return;
    }
    // A line that passed the verdict but could not be sent is tallied apart from those dropped for
    // a reason.
    if (link->sendLine(verdict.line)) {
        ++tally.gatedUp;
        count(IGateCount::Up);
    } else {
        ++tally.notUp;
        count(IGateCount::NotUp, "APRS-IS not reached");
    }
}

void IGateStation::count(IGateCount kind, const std::string& why)
{
    if (counted)
        counted(kind, why);
}


void IGateStation::lineFromIs(const std::string& line)
{
    const std::optional<igate::IsPacket> packet = igate::parseIsLine(line);
    if (!packet || !settings.IGateTx)
        return;
    igate::DownSettings s;
    s.igateCall = igateCall(settings);
    s.txPath = settings.IGateTxPath;
    s.heardMinutes = settings.IGateHeardMinutes;
    s.maxHopsTo = settings.IGateMaxHopsTo;
    std::tie(s.perMinute, s.perFiveMinutes) = txLimit(settings.IGateTxLimit);
    // Unreadable, IsToRfFilter passes nothing more than the messages.
    static const PacketFilter none;
    const PacketFilter* const passes = parsedFilter(settings.IsToRfFilter, downFilterText, downFilter);
    s.filter = passes && !passes->empty() ? passes : &none;
    const igate::DownVerdict verdict = down.judge(*packet, s, clock.utcSeconds());
    if (!verdict.sent()) {
        ++tally.droppedDown[verdict.why];
        count(IGateCount::NotDown, verdict.why);
        return;
    }
    continueOnFailure(log, [&] {
        // The setting is one below the port number passed on, so 0 goes out as port 1. The tally
        // follows the send, so a send that throws is not counted.
        rf.SendUIFrame(igateCall(settings), verdict.To, verdict.Via, verdict.Data, settings.DigiTxPort + 1, "U");
        ++tally.gatedDown;
        count(IGateCount::Down);
    });
}

} // namespace kestrin
