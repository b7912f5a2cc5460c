#include "digipeater/FrameHandler.h"

#include "agw/FrameSender.h"
#include "digipeater/Context.h"
#include "engine/Digi.h"
#include "engine/HeardList.h"
#include "engine/Rules.h"
#include "network/DigiFromTable.h"
#include "network/DigiMessages.h"
#include "network/Positions.h"

#include <QDir>

namespace kestrin {

namespace {

constexpr size_t LogColumn = 132;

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
    traced(ctx.errors, ctx.errorLog, "frmMain", "AGWDecodedPacket", [&] {
        const DigiSettings& s = ctx.settings;
        const auto stamped = [this](const std::string& text) {
            return ctx.clock.now().toString(QStringLiteral("HH:mm:ss")).toStdString() + " " + text;
        };

        packet = Packet{};
        packet.From = From;
        packet.To = To;
        packet.Via = Via;
        packet.Summary = "From " + From + " To " + To + " Port=" + std::to_string(Port) + " Via " + Via;
        packet.Data = Data;
        Filter(ctx, packet);

        const std::string in1 = stamped(packet.Summary);
        view.addIn(in1);
        const std::string in2 = stamped(packet.Data);
        view.addIn(in2);

        std::string out1;
        std::string out2;
        const bool command = To == s.SubAlias || Data.starts_with("{{");
        if (command) {
            if (messages.ActionCommands(packet, From, To, Data))
                view.UpdateDigiStationsWindow();
            out1 = stamped(packet.Message);
        } else {
            if (!s.Enabled) {
                packet.Message = "Ignored - Digi Off";
                view.setPanel(2, "Digi off");
            } else {
                view.setPanel(2, "Digi on");
                if (From == s.Callsign) {
                    packet.Message = "Ignored - My Station";
                } else if (!portEnabled(ctx, Port)) {
                    packet.Message = "Ignored - Wrong Port";
                } else {
                    if (UpdateDigiFrom(ctx, Via, Data))
                        view.UpdateDigiStationsWindow();
                    UpdatePos(ctx, From, Data);
                    if (bCheckIgate(ctx, packet))
                        packet.Message = "Ignored - Igate Traffic";
                    else if (!CheckRules(ctx, packet))
                        packet.Message = "Ignored - Failed Rules";
                    else
                        Digi(ctx, packet);
                }
            }
            if (packet.Message.empty()) {
                out1 = stamped(packet.From + ">" + packet.To + "," + packet.TxVia);
                out2 = stamped(packet.Data);
            } else {
                out1 = stamped(packet.Message);
            }
        }
        view.addOut(out1);
        view.addOut(out2);

        // A send on a closed connection is reported; the frame is still recorded, logged and trimmed.
        if (!command && packet.Message.empty())
            continueOnFailure(ctx.errorLog, [&] {
                sender.SendUIFrame(packet.From, packet.To, packet.TxVia, packet.Data, Port, "U");
            });

        if (options.scrollToEnd && !options.freeze)
            view.selectLast();

        if (!command) {
            UpdateHeardList(ctx, packet, packet.From, packet.From + packet.To + packet.Data);
            if (options.dupeList)
                view.UpdateDupeList();
        }

        if (s.Log)
            continueOnFailure(ctx.errorLog, [&] { appendFrameLog(in1, in2, out1, out2); });

        if (view.inCount() > s.Buffer) {
            view.removeFirstIn();
            view.removeFirstIn();
            view.removeFirstOut();
            view.removeFirstOut();
        }
    });
}

void FrameHandler::appendFrameLog(const std::string& in1, const std::string& in2, const std::string& out1,
                                  const std::string& out2)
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
