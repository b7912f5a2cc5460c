// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/FrameHandler.h"

#include "transport/FrameSender.h"
#include "digipeater/Context.h"
#include "engine/Rules.h"
#include "network/DigiMessages.h"
#include "network/Positions.h"
#include "network/UpdateDigiFrom.h"

#include <QTime>

#include <algorithm>

namespace kestrin {

namespace {

// "From X To Y Port=n Via ...", written into line's own storage: it runs for every frame.
void writeSummary(std::string& line, const std::string& From, const std::string& To, int Port, const std::string& Via)
{
    // readDailyLogRecord matches this wording word for word, so a change here needs the same
    // change in its pattern.
    line.assign("From ").append(From).append(" To ").append(To).append(" Port=");
    line.append(std::to_string(Port)).append(" Via ").append(Via);
}

} // namespace

// The context, the sender and the messages are held by reference and must outlive the handler.
FrameHandler::FrameHandler(Context& ctx, FrameSender& sender, DigiMessages& messages)
    : ctx(ctx), sender(sender), messages(messages), held(ctx.clock)
{
}

// Fills the one reused report in stages: the fields as heard, the filtered text, the decision with
// its sends, then the rows and the heard list, and last the signal. A command frame leaves early,
// with neither a repeat decision nor a heard-list entry.
void FrameHandler::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                                    const std::string& Data, int, const std::string& FrameType, int Port,
                                    const std::string& PID)
{
    // One clock reading serves the whole frame, so its rows carry the same time even if the second
    // changes meanwhile.
    const HeldClock::Hold oneReading(ctx.heldClock);
    ctx.tracer.run("AGWDecodedPacket", [&] {
        const DigiSettings& s = ctx.settings;
        // This call also refreshes the member that writeOutcome takes its stamp from, so it has to
        // come before any row is written.
        const std::string& time = timeOfDay();
        const auto stamp = [&time](std::string& line, std::string_view text) { line.assign(time).append(text); };

        // The packet still holds the last frame's texts. Message above all must be emptied,
        // because an empty Message after the decision is read as a repeat.
        Packet& packet = report.packet;
        for (std::string* field : {&packet.Message, &packet.TxVia})
            field->clear();
        packet.From = From;
        packet.To = To;
        packet.Via = Via;
        writeSummary(packet.Summary, From, To, Port, Via);
        packet.Data = Data;
        // Received keeps the info as heard, for sending and for matching held copies, while Data
        // is the text that is filtered for display.
        packet.Received = Data;
        report.port = Port;
        report.repeated = false;
        report.heardChanged = false;
        report.notice.clear();
        report.further.clear();
        Filter(ctx.tracer, packet);

        report.command = To == subAliasOf(s, Port) || Data.starts_with("{{");
        if (report.command) {
            report.panel = {};
            // The heard rows are written before the command is acted on and the outcome row after
            // it, since that row shows the Message found once the call is done.
            stamp(report.in1, packet.Summary);
            stamp(report.in2, packet.Data);
            report.digiFromChanged = messages.ActionCommands(packet, From, To, Data, Port);
            stamp(report.out1, packet.Message);
            report.out2.clear();
            emit reported(report);
            return;
        }

        // The decision comes first so that a repeat leaves before anything is shown.
        report.digiFromChanged = false;
        report.panel = s.Enabled ? "Digi on" : "Digi off";
        // Each reads the frame as heard from the report, so that it fits in the function's own room.
        const auto admitted = [this] {
            const Packet& p = report.packet;
            report.digiFromChanged =
                UpdateDigiFrom(ctx.tracer, ctx.digiFrom, ctx.settings, ctx.clock, p.Via, p.Received);
            UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, p.From, p.Received);
        };
        const auto heldCopyDropped = [this] {
            const Packet& p = report.packet;
            // The key must be built exactly as in repeat, from the info as heard, or a copy would
            // never match its held repeat. The test for empty comes first and spares building the
            // key when nothing is held.
            return !held.empty() && held.cancel(p.From + p.To + p.Received);
        };
        ctx.repeater.decide(packet, {Port, ax25::isAprs(FrameType, PID), ctx.portEnabled, ctx.rules,
                                     ctx.stationPositions, admitted, heldCopyDropped});
        // The decision answers through Message: a text is the reason for not repeating, and an
        // empty one means that TxVia is to be sent.
        report.repeated = packet.Message.empty();
        const bool hold = repeat(packet, packet.TxVia, Port, report.repeated);
        for (const RouteOutcome& outcome : ctx.repeater.further()) {
            FrameReport::Routed& routed = report.further.emplace_back();
            routed.port = outcome.to;
            routed.repeated = outcome.repeated();
            routed.Message = outcome.Message;
            routed.TxVia = outcome.TxVia;
            // The send comes before the row is written, both to lose no time and because the row
            // has to say whether the repeat was held.
            const bool routedHold = repeat(packet, outcome.TxVia, outcome.to, routed.repeated);
            stamp(routed.in1, routeRow(outcome.key, outcome.from, outcome.to));
            writeOutcome(routed.out1, routed.out2, packet, outcome.Message, outcome.TxVia, routedHold);
        }

        stamp(report.in1, packet.Summary);
        stamp(report.in2, packet.Data);
        writeOutcome(report.out1, report.out2, packet, packet.Message, packet.TxVia, hold);
        // Such a Message is the fixed prefix followed by the digipeater's callsign, so what
        // remains after the prefix is the call.
        if (!report.repeated && packet.Message.starts_with(IgnoredDigiFrom))
            noticeRefusal(packet.Message.substr(IgnoredDigiFrom.size()));

        // Unlike the key of a held repeat, this one uses the filtered Data.
        key.assign(packet.From).append(packet.To).append(packet.Data);
        ctx.repeater.UpdateHeardList(packet, packet.From, key);
        report.heardChanged = true;
        emit reported(report);
    });
}

// False covers both a repeat sent at once and a frame not repeated at all; callers learn the
// difference from the repeated flag they passed in.
bool FrameHandler::repeat(const Packet& packet, const std::string& txVia, int port, bool repeated)
{
    if (!repeated)
        return false;
    const int delay = ctx.settings.ViscousDelay;
    if (delay > 0) {
        // The key names no port, so a copy heard on any port forms the same one, and repeats of
        // one frame held for several ports share it.
        held.hold({packet.From + packet.To + packet.Received, packet.From, packet.To, txVia, packet.Received, port, 0},
                  delay);
        ctx.decisions.step([&] { return "ViscousDelay=" + std::to_string(delay) + ": the repeat is held"; });
        return true;
    }
    // The info goes back on the air as heard: Filter's cleaned text is for the lists and logs.
    // A send on a closed connection is reported; the frame is still recorded and reported.
    ctx.tracer.passOver([&] { sender.SendUIFrame(packet.From, packet.To, txVia, packet.Received, port, "U"); });
    return false;
}

void FrameHandler::writeOutcome(std::string& out1, std::string& out2, const Packet& packet, const std::string& message,
                                const std::string& txVia, bool held)
{
    if (!message.empty()) {
        out1.assign(time).append(message);
        out2.clear();
        return;
    }
    out1.assign(time);
    // With a delay of 5 the row reads "12:34:56 Held 5 s " followed by the path.
    if (held)
        out1.append("Held ").append(std::to_string(ctx.settings.ViscousDelay)).append(" s ");
    out1.append(packet.From).append(">").append(packet.To).append(",").append(txVia);
    out2.assign(time).append(packet.Data);
}

const std::string& FrameHandler::timeOfDay()
{
    // The time of day changes once a second, so it is formatted once a second.
    const Instant now = ctx.clock.instant();
    // stampSecond starts at INT64_MIN, which no reading equals, so the first call formats too.
    if (now.utcSeconds != stampSecond) {
        stampSecond = now.utcSeconds;
        // By hand: a station hearing a frame every few seconds would pay a date formatter's cost on each.
        const QTime t = now.local.time();
        time.clear();
        // Each part adds two digits and a colon: 9:05:07 gives "09:05:07:", whose last colon then
        // becomes the blank. The result is the nine characters that the daily log's reader skips
        // as the stamp.
        for (const int part : {t.hour(), t.minute(), t.second()})
            time.append({static_cast<char>('0' + part / 10), static_cast<char>('0' + part % 10), ':'});
        time.back() = ' ';
    }
    return time;
}

void FrameHandler::noticeRefusal(const std::string& call)
{
    if (std::ranges::find(refusalsTold, call) != refusalsTold.end())
        return;
    // At 256 calls the oldest makes room, so a digipeater dropped from the list is explained again
    // at its next refusal.
    if (refusalsTold.size() == RefusalsTold)
        refusalsTold.pop_front();
    refusalsTold.push_back(call);
    // The notice travels with the current report, so this must run before the report is emitted;
    // the next frame clears it.
    report.notice = digiFromWaysOut(ctx.digiFrom, call);
}

void FrameHandler::SendRemoteCommand(const std::string& To, RemoteCommand command)
{
    const HeldClock::Hold oneReading(ctx.heldClock);
    ctx.tracer.passOver([&] {
        // If this throws, nothing below runs and no row claims a command that was not sent.
        const DigiMessages::SentFrame frame = messages.sendCommandTo(To, command);
        const std::string& time = timeOfDay();
        const char* what = command == RemoteCommand::DigiOff  ? "Digi Off"
                           : command == RemoteCommand::DigiOn ? "Digi On"
                                                              : "Digi Shutdown";
        // A report of its own leaves the member untouched, so packet() still answers the last
        // frame handled.
        FrameReport sent = FrameReport::commandSent(frame.Port);
        sent.packet.From = frame.From;
        sent.packet.To = frame.To;
        sent.packet.Via = frame.Via;
        sent.packet.Data = frame.Data;
        // Laid out as a heard frame's rows, so that a daily log holding them still reads as frames.
        writeSummary(sent.packet.Summary, frame.From, frame.To, frame.Port, frame.Via);
        sent.packet.Message = commandSentRow(what, frame.To);
        sent.in1 = time + sent.packet.Summary;
        sent.in2 = time + frame.Data;
        sent.out1 = time + sent.packet.Message;
        emit reported(sent);
    });
}

void FrameHandler::sendDueRepeats()
{
    if (held.empty())
        return;
    const HeldClock::Hold oneReading(ctx.heldClock);
    ctx.tracer.run("sendDueRepeats", [&] {
        for (const HeldRepeats::Repeat& r : held.takeDue()) {
            // Each send is passed over on its own, so one that fails neither stops the repeats
            // after it nor keeps its own report back.
            ctx.tracer.passOver([&] { sender.SendUIFrame(r.From, r.To, r.TxVia, r.Data, r.Port, "U"); });
            const std::string& time = timeOfDay();
            FrameReport sent = FrameReport::heldRepeat(r.Port);
            sent.packet.From = r.From;
            sent.packet.To = r.To;
            sent.packet.TxVia = r.TxVia;
            sent.packet.Data = r.Data;
            sent.packet.Received = r.Data;
            // Filtering comes after the send and works on the report's copy: the info went out as
            // heard, and only the row shows the cleaned text.
            Filter(ctx.tracer, sent.packet);
            sent.in1 = time + "Held repeat of " + r.From + " To " + r.To + " Port=" + std::to_string(r.Port);
            sent.out1 = time + r.From + ">" + r.To + "," + r.TxVia;
            sent.out2 = time + sent.packet.Data;
            emit reported(sent);
        }
    });
}

} // namespace kestrin
