// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ax25/Ax25.h"
#include "digipeater/FrameReport.h"
#include "digipeater/HeldRepeats.h"
#include "network/DigiMessages.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace kestrin {

struct Context;
class FrameSender;
namespace test {
class FrameHandlerProbe;
}

// The received-frame side of the station: judges and repeats each frame, keeps
// the heard list, then reports it. The repeat has left before anyone hears of it.
// A remote command it sends is reported as well, as the row of what was sent.
class FrameHandler final : public QObject, public RemoteCommands {
    Q_OBJECT

public:
    inline static const std::string AprsPid{ax25::PidNoLayer3};

    FrameHandler(Context& ctx, FrameSender& sender, DigiMessages& messages);

    // Data is the info field as heard, and goes back on the air as such. A frame
    // that is not APRS (FrameType and PID, as ax25::isAprs reads them) is not repeated.
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID = AprsPid);

    void SendRemoteCommand(const std::string& To, RemoteCommand command) override;

    // Sends the held repeats whose ViscousDelay is up, each reported as a held repeat.
    void sendDueRepeats();
    // Told after each change to the repeats held, so that a timer waits for the next due one.
    void whenHeldChanged(std::function<void()> changed) { held.changed = std::move(changed); }
    std::optional<qint64> msUntilHeldDue() const { return held.msUntilNextDue(); }
    // Drops every repeat still held, as at a stop; how many there were.
    size_t dropHeld() { return held.takeAll().size(); }
    // The milliseconds added to each hold (HeldRepeats::MaxJitterMs at most).
    void setHeldJitter(std::function<int()> jitterMs) { held.jitterMs = std::move(jitterMs); }

    const Packet& packet() const { return report.packet; } // the frame last handled

signals:
    // Once per frame, inside its handling: a subscriber's failure is reported as the frame's.
    // A held repeat's send is reported once more, as a held repeat.
    void reported(const FrameReport& report);

private:
    friend class test::FrameHandlerProbe; // the handler's tests hold and drop repeats themselves

    const std::string& timeOfDay(); // "HH:mm:ss " of the clock's reading, for the rows
    // Sends a repeat on the port, or holds it for ViscousDelay: true when held.
    bool repeat(const Packet& packet, const std::string& txVia, int port, bool repeated);
    // The outcome rows of lstOut: the repeat and its info, or the reason and an empty row.
    void writeOutcome(std::string& out1, std::string& out2, const Packet& packet, const std::string& message,
                      const std::string& txVia, bool held);
    // The notice of a digi-from refusal, for the first refusal of each digipeater.
    void noticeRefusal(const std::string& call);

    Context& ctx;
    FrameSender& sender;
    DigiMessages& messages;
    HeldRepeats held;
    // Assigned, not rebuilt: the texts keep their room from frame to frame.
    FrameReport report = FrameReport::heard();
    std::string key;                     // the heard-list key
    std::string time;                    // "HH:mm:ss " of stampSecond
    int64_t stampSecond = INT64_MIN;
    // The digipeaters whose refusal was explained, oldest first; forged calls could be endless.
    static constexpr size_t RefusalsTold = 256;
    std::deque<std::string> refusalsTold;
};

} // namespace kestrin
