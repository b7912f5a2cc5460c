// SPDX-License-Identifier: GPL-3.0-or-later
#include "digipeater/FrameHandler.h"

#include "transport/FrameSender.h"
#include "digipeater/Context.h"
#include "engine/Rules.h"
#include "network/DigiMessages.h"
#include "network/Positions.h"
#include "network/UpdateDigiFrom.h"

#include <QDir>

namespace kestrin {

namespace {

std::string column(const std::string& text)
{
    std::string cell = text.substr(0, LogColumn);
    cell.resize(LogColumn, ' ');
    return cell;
}

// Ports 1..101 have a PortEnabled entry (AGWPE's 0-based index); others are never repeated.
bool portEnabled(const Context& ctx, int port)
{
    return port >= 1 && port <= TableSize && ctx.portEnabled[static_cast<size_t>(port - 1)];
}

} // namespace

void FrameHandler::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                                    const std::string& Data, int, const std::string&, int Port)
{
    const HeldClock::Hold oneReading(ctx.heldClock);
    ctx.tracer.run("AGWDecodedPacket", [&] {
        const DigiSettings& s = ctx.settings;
        // The time of day changes once a second, so it is formatted once a second.
        const Instant now = ctx.clock.instant();
        if (now.utcSeconds != stampSecond) {
            stampSecond = now.utcSeconds;
            time = now.local.toString(QStringLiteral("HH:mm:ss ")).toStdString();
        }
        const auto stamp = [this](std::string& line, std::string_view text) { line.assign(time).append(text); };

        // Assigned, not rebuilt: the texts keep their room from frame to frame.
        for (std::string* field : {&packet.Message, &packet.TxVia})
            field->clear();
        packet.From = From;
        packet.To = To;
        packet.Via = Via;
        packet.Summary.assign("From ").append(From).append(" To ").append(To).append(" Port=");
        packet.Summary.append(std::to_string(Port)).append(" Via ").append(Via);
        packet.Data = Data;
        Filter(ctx.tracer, packet);

        const bool command = To == s.SubAlias || Data.starts_with("{{");
        if (command) {
            stamp(in1, packet.Summary);
            stamp(in2, packet.Data);
            view.addIn(in1);
            view.addIn(in2);
            const bool digisReported = messages.ActionCommands(packet, From, To, Data);
            stamp(out1, packet.Message);
            out2.clear();
            view.addOut(out1);
            view.addOut(out2);
            if (digisReported)
                view.UpdateDigiStationsWindow();
            finish(false);
            return;
        }

        // The decision comes first so that a repeat leaves before anything is shown.
        const char* panel = nullptr;
        bool digiCredited = false;
        if (!s.Enabled) {
            packet.Message = "Ignored - Digi Off";
            panel = "Digi off";
        } else {
            panel = "Digi on";
            if (From == s.Callsign) {
                packet.Message = "Ignored - My Station";
            } else if (!portEnabled(ctx, Port)) {
                packet.Message = "Ignored - Wrong Port";
            } else {
                digiCredited = UpdateDigiFrom(ctx.tracer, ctx.digiFrom, s, ctx.clock, Via, Data);
                UpdatePos(ctx.tracer, ctx.digiFrom, ctx.clock, From, Data);
                if (bCheckIgate(ctx.tracer, s, packet))
                    packet.Message = "Ignored - Igate Traffic";
                else if (!CheckRules(ctx.tracer, ctx.rules, ctx.decisions, packet))
                    packet.Message = "Ignored - Failed Rules";
                else
                    ctx.repeater.Digi(packet);
            }
        }
        const bool repeated = packet.Message.empty();
        // A send on a closed connection is reported; the frame is still shown, recorded, logged and trimmed.
        if (repeated)
            ctx.tracer.passOver([&] {
                sender.SendUIFrame(packet.From, packet.To, packet.TxVia, packet.Data, Port, "U");
            });

        stamp(in1, packet.Summary);
        stamp(in2, packet.Data);
        view.addIn(in1);
        view.addIn(in2);
        view.setPanel(2, panel);
        if (repeated) {
            stamp(out1, packet.From);
            out1.append(">").append(packet.To).append(",").append(packet.TxVia);
            stamp(out2, packet.Data);
        } else {
            stamp(out1, packet.Message);
            out2.clear();
        }
        view.addOut(out1);
        view.addOut(out2);
        if (digiCredited)
            view.UpdateDigiStationsWindow();
        finish(true);
    });
}

void FrameHandler::finish(bool traffic)
{
    if (options.scrollToEnd && !options.freeze)
        view.selectLast();

    if (traffic) {
        key.assign(packet.From).append(packet.To).append(packet.Data);
        ctx.repeater.UpdateHeardList(packet, packet.From, key);
        if (options.dupeList)
            view.UpdateDupeList();
    }

    if (ctx.settings.Log)
        ctx.tracer.passOver([&] { appendFrameLog(); });

    if (view.inCount() > ctx.settings.Buffer) {
        view.removeFirstIn();
        view.removeFirstIn();
        view.removeFirstOut();
        view.removeFirstOut();
    }
}

void FrameHandler::appendFrameLog()
{
    const QString name = ctx.clock.now().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".txt");
    const QString path = QDir(ctx.dataDir).filePath(name);
    const std::string lines = column(in1) + column(out1) + "\r\n" + column(in2) + column(out2) + "\r\n";
    const QString cause = appendWhole(path, lines);
    if (cause.isEmpty()) {
        ctx.logFailures.worked(LogFailures::File::DailyLog);
        return;
    }
    ctx.logFailures.failed(LogFailures::File::DailyLog, path, cause);
    throw Failure(Failure::PathFileAccess, "Path/File access error");
}

} // namespace kestrin
