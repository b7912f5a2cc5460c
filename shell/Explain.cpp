// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Explain.h"

#include "shell/IGateStation.h"

#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"
#include "base/Clock.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"
#include "digipeater/DailyLog.h"
#include "digipeater/FrameHandler.h"
#include "engine/DecisionTrace.h"
#include "network/DigiMessages.h"
#include "shell/CommandLine.h"
#include "shell/Latin1Text.h"
#include "shell/StartupChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <regex>

namespace kestrin {

namespace {

// Runs the frames of a text file through the station's FrameHandler, with a clock set from the
// file and a sender that only records. readExplainInput turns the text into frames, trying the
// log's row pairs before the monitor form, and stops at the first line that is neither. runExplain
// then loads the settings and, for each frame, moves the clock, lets held repeats fall due, hands
// the frame over and prints what Recorder gathered. The file's order matters, since one handler
// and one context serve all frames and carry their state from each to the next.
constexpr size_t MaxVia = 8;

// SRC>DST[,PATH]:data, as the monitor shows a frame.
std::optional<ExplainFrame> monitorFrame(const std::string& text)
{
    // The first colon ends the header, so the data may hold more of them: "SRC>DST:a:b" gives the
    // data "a:b".
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string header = text.substr(0, colon);
    const size_t arrow = header.find('>');
    if (arrow == std::string::npos)
        return std::nullopt;
    ExplainFrame frame;
    frame.From = header.substr(0, arrow);
    const std::string rest = header.substr(arrow + 1);
    const size_t comma = rest.find(',');
    frame.To = rest.substr(0, comma);
    frame.Via = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    frame.Data = text.substr(colon + 1);
    // Built at the first frame read, not at every start of the program.
    static const std::regex Call("[A-Z0-9]{1,6}(-([1-9]|1[0-5]))?");
    // Only a path element may end in "*". The SSID runs from 1 to 15, so "SRC-0", "SRC-16" and
    // lower case are refused.
    static const std::regex ViaElement("[A-Z0-9]{1,6}(-([1-9]|1[0-5]))?\\*?");
    if (!std::regex_match(frame.From, Call) || !std::regex_match(frame.To, Call))
        return std::nullopt;
    if (comma != std::string::npos) {
        size_t count = 0;
        // An empty element fails the match, so "SRC>DST,:x" and a path ending in a comma are
        // refused, while "SRC>DST:x" with no path at all is accepted.
        for (size_t at = 0; at != std::string::npos; ++count) {
            const size_t end = frame.Via.find(',', at);
            if (!std::regex_match(frame.Via.substr(at, end == std::string::npos ? end : end - at), ViaElement))
                return std::nullopt;
            at = end == std::string::npos ? end : end + 1;
        }
        // Eight path elements pass and nine do not, eight being the most digipeaters an AX.25
        // address field carries.
        if (count > MaxVia)
            return std::nullopt;
    }
    return frame;
}

// The daily log's line pair: the heard side is what the handler takes again.
std::optional<ExplainFrame> logFrame(const std::string& first, const std::string& second)
{
    const std::optional<DailyLogRecord> record = readDailyLogRecord(first, second);
    if (!record)
        return std::nullopt;
    ExplainFrame frame;
    frame.time = record->time;
    frame.From = record->From;
    frame.To = record->To;
    frame.Port = record->Port;
    frame.Via = record->Via;
    frame.Data = record->Data;
    return frame;
}

class ExplainClock final : public Clock {
public:
    // Cut to whole seconds, as the lines give no finer time: started at 12:00:00.500, a line for
    // 12:00:00 would otherwise be earlier and land on the next day.
    QDateTime time = QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec());
    QDateTime now() const override { return time; }

    // The time of a line; a time before the last one is on the next day.
    void set(const std::string& hhmmss)
    {
        QDateTime next(time.date(), QTime::fromString(QString::fromStdString(hhmmss), QStringLiteral("HH:mm:ss")));
        // The clock does not run back: 00:00:10 after 23:59:50 is twenty seconds later, and an
        // equal time stays on the same day.
        if (next < time)
            next = next.addDays(1);
        time = next;
    }
};

// One object serves as sender, monitor and decision listener, so the steps of both sources keep
// the order they came in, and a frame to be sent ends as text.
struct Recorder final : FrameSender, MonitorTrace, DecisionListener {
    std::vector<std::string> sent, steps;

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                     int Port, const std::string&) override
    {
        sent.push_back(From + ">" + To + (Via.empty() ? "" : "," + Via) + ":" + Data + "  (port "
                       + std::to_string(Port) + ")");
    }
    void AddMonitorLine(const std::string& text) override { steps.push_back(text); }
    void step(const std::string& text) override { steps.push_back(text); }
};

// Frame bytes from the air reach a terminal: control characters are shown as dots.
std::string printable(const std::string& bytes)
{
    return rowText(bytes).toUtf8().toStdString();
}

} // namespace

ExplainInput readExplainInput(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }

    ExplainInput input;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (trimmedBlanks(line).empty() || line.starts_with('#'))
            continue;
        // A route's outcome rows were decided from the frame before them, which is taken again.
        if (i + 1 < lines.size() && readDailyLogRoute(line, lines[i + 1])) {
            ++i;
            continue;
        }
        std::optional<ExplainFrame> frame;
        // The pair is tried before the single form and takes both rows. The line number was set
        // before i moves on, so it names the first of them.
        if (i + 1 < lines.size() && (frame = logFrame(line, lines[i + 1]))) {
            ++i;
        } else {
            // The match must begin at the line's start. An hour such as 24 does not match, so that
            // line is left whole and then refused as a frame.
            static const std::regex TimePrefix("@(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])[ \t]+");
            std::smatch time;
            // A copy, as the match keeps iterators into line and time[1] is still read after rest
            // has changed.
            std::string rest = line;
            if (std::regex_search(line, time, TimePrefix, std::regex_constants::match_continuous))
                rest = time.suffix();
            frame = monitorFrame(rest);
            if (frame && !time.empty())
                frame->time = time[1];
        }
        if (!frame) {
            // The frames read before this line stay in the result, but runExplain runs none of
            // them once badLine is set.
            input.badLine = number;
            return input;
        }
        frame->line = number;
        input.frames.push_back(std::move(*frame));
    }
    return input;
}

int runExplain(const QString& file, const QString& storeFolder, std::ostream& out, std::ostream& err)
{
    const std::string name = QFile::encodeName(file).toStdString();
    std::optional<std::string> text;
    try {
        text = readTextFile(file);
    } catch (const Failure&) {
    }
    if (!text) {
        err << "kestrin: cannot read " << name << '\n';
        return NoInput;
    }
    const ExplainInput input = readExplainInput(*text);
    if (input.badLine) {
        err << "kestrin: " << name << ":" << input.badLine
            << ": not a frame: expected [@HH:MM:SS ]SRC>DST,PATH:data or a daily log line pair\n";
        return UsageError;
    }

    // Failures are reported here, not in the station's own error log.
    QTemporaryDir scratch;
    ExplainClock clock;
    Context ctx(clock, scratch.path());
    SettingsStore store(storeFolder);
    // Without a file every frame is explained as refused, and the reader must know why.
    const bool stored = QFileInfo::exists(store.fileOf("Kestrin"));
    if (!stored)
        err << "kestrin: no Kestrin.ini in " << QFile::encodeName(store.folder()).toStdString()
            << ", so the built-in defaults are used: digipeating off, no port enabled. Name the station's store "
               "with --store DIR.\n";
    LoadSettings({ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.tracer);
    ctx.repeater.forgetHeard();
    // What the station would say before it runs: a setting it refuses or narrows explains many a refusal below.
    if (stored) {
        // These notices are only told: the frames are still explained and the exit status stays 0.
        if (isPlaceholderCallsign(ctx.settings.Callsign))
            err << "kestrin: " << callsignNotSetMessage(ctx.settings.Callsign, store) << '\n';
        for (const std::string& notice : startupWarnings(ctx, store, MessagesFor::Headless))
            err << "kestrin: " << notice << '\n';
    }

    Recorder recorder;
    ctx.decisions.listen(&recorder);
    // The messages get the same recorder as the handler, so what they send or note is listed under
    // the frame that caused it.
    DigiMessages messages(ctx.tracer, ctx.settings, ctx.digiFrom, ctx.clock, recorder, recorder);
    messages.explainCommands([&recorder](const std::string& why) { recorder.step(why); });
    FrameHandler handler(ctx, recorder, messages);
    UpJudge igate(ctx.settings);
    // The longest hold: a copy the dry run finds within it may come after the repeat on air.
    handler.setHeldJitter([] { return HeldRepeats::MaxJitterMs; });

    for (const ExplainFrame& frame : input.frames) {
        // A line without a time keeps the clock where the last one left it. The clock moves before
        // the due repeats are asked for, so a hold that ended between two frames is printed ahead
        // of the later frame.
        if (frame.time)
            clock.set(*frame.time);
        recorder.sent.clear();
        handler.sendDueRepeats();
        for (const std::string& sent : recorder.sent)
            out << "held repeat, its time up, sends " << printable(sent) << '\n';
        // Cleared again so that the repeats just printed are not listed as this frame's own sends;
        // the steps left by them go too.
        recorder.sent.clear();
        recorder.steps.clear();
        handler.AGWDecodedPacket(frame.From, frame.To, frame.Via, frame.Data, static_cast<int>(frame.Data.size()),
                                 "U", frame.Port, FrameHandler::AprsPid);

        out << "line " << frame.line << ", " << clock.now().toString(QStringLiteral("HH:mm:ss")).toStdString()
            << ", port " << frame.Port << ": "
            << printable(frame.From + ">" + frame.To + (frame.Via.empty() ? "" : "," + frame.Via) + ":" + frame.Data)
            << '\n';
        for (const std::string& sent : recorder.sent)
            out << "  sends " << printable(sent) << '\n';
        // An outcome the handler put in words comes first. With nothing sent, a viscous delay
        // means the frame is waiting; "nothing sent" is printed only when no further route has a
        // row to follow.
        if (!handler.packet().Message.empty())
            out << "  " << printable(handler.packet().Message) << '\n';
        else if (recorder.sent.empty() && ctx.settings.ViscousDelay > 0)
            out << "  held " << ctx.settings.ViscousDelay << " s: " << printable(handler.packet().TxVia) << '\n';
        else if (recorder.sent.empty() && ctx.repeater.further().empty())
            out << "  nothing sent, nothing shown\n";
        for (const RouteOutcome& routed : ctx.repeater.further()) {
            out << "  " << routeRow(routed.key, routed.from, routed.to) << ": ";
            if (!routed.repeated())
                out << printable(routed.Message) << '\n';
            else if (ctx.settings.ViscousDelay > 0)
                out << "held " << ctx.settings.ViscousDelay << " s: " << printable(routed.TxVia) << '\n';
            else
                out << "sent on port " << routed.to << '\n';
        }
        for (const std::string& step : recorder.steps)
            out << "    - " << printable(step) << '\n';
        // UpJudge works from the settings alone, so the verdict is given without any link to
        // APRS-IS.
        if (!ctx.settings.IGateServers.empty()) {
            const igate::UpVerdict up = igate.judge({frame.From, frame.To, frame.Via, frame.Data});
            out << "  IGate: " << (up.gated() ? "gated as " + printable(up.line) : "not gated, " + printable(up.why))
                << '\n';
        }
    }

    // The log lies in the scratch folder, which goes when this function returns, so its text is
    // copied out now. If it cannot be opened, nothing is added.
    QFile log(ctx.errorLog.path());
    if (log.open(QIODevice::ReadOnly))
        err << log.readAll().toStdString();
    return 0;
}

} // namespace kestrin
