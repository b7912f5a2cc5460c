// SPDX-License-Identifier: GPL-3.0-or-later
// KISS data frames carry raw AX.25 frames; this station sends only UI frames on them.
#include "kiss/KissCode.h"

#include "ax25/Ax25.h"
#include "errors/EnhancedErrors_Module.h"

namespace kestrin {

// Turns the byte stream from a KISS TNC into decoded AX.25 frames, and frames to send into KISS
// bytes. Received bytes pass through the deframer, which keeps a partial frame between reads, to
// take, which hands data frames to the frames callback and the monitor. Outgoing frames are
// checked and encoded in uiFrame before the link gets them; one that is refused there goes to the
// error log instead of the caller.
KissCode::KissCode(ErrorLog& log, ByteLink& link) : log(log), link(link) {}

void KissCode::ReceiveData(std::string_view bytes)
{
    // The counts run for the whole link, so the difference tells what this read dropped; take adds
    // its undecodable frames during feed, so they are in it.
    const uint64_t before = deframer.drops().total();
    deframer.feed(bytes, [this](std::string_view frame) { take(frame); });
    if (MonitorOn && deframer.drops().total() != before)
        AddMonitorLine("KISS: " + std::to_string(deframer.drops().total() - before) + " dropped");
}

void KissCode::resetIntake()
{
    deframer.reset();
}

void KissCode::take(std::string_view frame)
{
    // The deframer passes no empty frame, so the command byte is there. 0x20 is data on KISS port
    // 2, reported below as station port 3.
    const auto command = static_cast<uint8_t>(frame[0]);
    if ((command & 0x0F) != static_cast<uint8_t>(kiss::Command::Data))
        return; // a TNC's own commands and answers ask nothing of the station
    ax25::Frame decoded = ax25::decodeFrame(frame.substr(1));
    if (!decoded.Refused.empty()) {
        ++deframer.drops().undecodable;
        return;
    }
    const ReceivedFrame received{std::move(decoded.From), std::move(decoded.To),   std::move(decoded.Via),
                                 std::move(decoded.Info), static_cast<int>(frame.size()), std::move(decoded.Kind),
                                 (command >> 4) + 1,      std::move(decoded.PID)};
    if (frames)
        frames(received);
    if (MonitorOn)
        traceReceivedFrame(*this, received.Port, received.FrameType, received.From, received.To, received.Length,
                           received.Via, received.Data);
}

void KissCode::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                           const std::string& Data, int Port, const std::string& FrameKind)
{
    // FrameKind is only tested for being empty; it does not change the frame built.
    if (To.empty() || From.empty() || FrameKind.empty())
        return;
    if (const std::optional<std::string> bytes = uiFrame(From, To, Via, Data, Port))
        link.send(*bytes); // a link that is not open throws to the caller
}

std::optional<std::string> KissCode::uiFrame(const std::string& From, const std::string& To, const std::string& Via,
                                             const std::string& Data, int Port)
{
    try {
        // Ports count from 1 here: 16 becomes KISS port 15, the highest the nibble holds, while 17
        // would wrap to KISS port 0.
        if (Port < 1 || Port > Ports)
            throw Failure(Failure::InvalidCall, "Frame not sent: port " + std::to_string(Port) +
                                                    " is outside 1 to " + std::to_string(Ports) + " on a KISS TNC");
        const std::string frame = ax25::encodeUiFrame(From, To, Via, Data);
        // No TNC takes more than it would deliver: the repeat of a frame at the limit with one more hop.
        if (frame.size() + 1 > kiss::MaxFrameBytes)
            throw Failure(Failure::Overflow, "Frame not sent: " + std::to_string(frame.size() + 1) +
                                                 " bytes, more than " + std::to_string(kiss::MaxFrameBytes));
        return kiss::encodeFrame(Port - 1, kiss::Command::Data, frame);
    } catch (const Failure& refused) {
        // The refusal ends here, so one bad frame does not interrupt the caller.
        log.HandleError(refused);
        return std::nullopt;
    }
}

void KissCode::sendParameters(const KissParameters& parameters)
{
    // Each value is one byte after its command; encodeFrame escapes it, so 192 goes out as 0xDB
    // 0xDC.
    const std::pair<kiss::Command, std::optional<uint8_t>> values[] = {{kiss::Command::TxDelay, parameters.txDelay},
                                                                       {kiss::Command::Persist, parameters.persist},
                                                                       {kiss::Command::SlotTime, parameters.slotTime}};
    for (const auto& [command, value] : values)
        if (value)
            link.send(kiss::encodeFrame(0, command, std::string(1, static_cast<char>(*value))));
}

void KissCode::AddMonitorLine(const std::string& Text)
{
    if (MonitorOn && monitorLines)
        monitorLines(Text);
}

} // namespace kestrin
