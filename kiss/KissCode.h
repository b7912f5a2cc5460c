// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kiss/KissFraming.h"
#include "transport/ByteLink.h"
#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"
#include "transport/Transport.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrin {

class ErrorLog;

// The channel parameters a hardware TNC takes at each connect; unset ones are not sent.
struct KissParameters {
    std::optional<uint8_t> txDelay, persist, slotTime;
};

// The KISS codec: stream intake, AX.25 decoding, and every frame sent. KISS
// port n is the station's port n + 1, as AGW port n is.
class KissCode final : public FrameSender, public MonitorTrace {
public:
    static constexpr int Ports = 16; // the command byte's high nibble

    KissCode(ErrorLog& log, ByteLink& link);

    void ReceiveData(std::string_view bytes);
    void resetIntake(); // a new link starts unsynchronised, its counts at zero
    const kiss::DropCounts& drops() const { return deframer.drops(); }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    void sendParameters(const KissParameters& parameters); // to KISS port 0

    void AddMonitorLine(const std::string& Text) override;
    bool MonitorOn = false;
    std::function<void(const std::string&)> monitorLines; // where trace lines go while MonitorOn
    std::function<void(const ReceivedFrame&)> frames;     // each data frame that decodes

private:
    void take(std::string_view frame);
    // The frame's bytes, or none when it is refused, which the error log is told.
    std::optional<std::string> uiFrame(const std::string& From, const std::string& To, const std::string& Via,
                                       const std::string& Data, int Port);

    ErrorLog& log;
    ByteLink& link;
    kiss::Deframer deframer;
};

} // namespace kestrin
