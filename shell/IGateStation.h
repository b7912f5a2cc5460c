// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "engine/PacketFilter.h"
#include "igate/AprsIsConnection.h"
#include "igate/DownGate.h"
#include "igate/UpGate.h"
#include "shell/SettingsEditing.h"
#include "stats/ChannelStatistics.h"
#include "transport/FrameSender.h"

#include <QObject>
#include <QTimer>

#include <functional>

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace kestrin {

class Clock;
class ErrorLog;
class FrameSender;
class UserMessages;
struct FrameReport;

// The verdict for a heard frame with the [IGate] settings as they are now;
// RfToIsFilter is parsed again only when its text changes.
class UpJudge {
public:
    explicit UpJudge(const DigiSettings& settings) : settings(settings) {}
    igate::UpVerdict judge(const igate::HeardFrame& frame);

private:
    const DigiSettings& settings;
    std::string filterText;
    std::variant<PacketFilter, FilterError> filter = PacketFilter{};
};

// The callsign the IGate logs in with and names after the q-construct.
std::string igateCall(const DigiSettings& settings);

// The IGate as the station runs it: off until [IGate] Servers names a server;
// then each frame report is judged for APRS-IS and the line sent while the link
// is up. What is heard while it is down is not kept for later.
class IGateStation final : public QObject {
    Q_OBJECT

public:
    // Frames from APRS-IS go on the air through rf.
    IGateStation(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                 FrameSender& rf, std::string version, LinkTiming timing = {});
    ~IGateStation() override;

    bool enabled() const { return !settings.IGateServers.empty(); }
    void start();
    void stop();
    // The Setup dialog's Ok: a changed login or status interval takes a fresh connection.
    void settingsChanged();
    void frameHeard(const FrameReport& report);
    // A frame of this station's own that went on the air: to APRS-IS too, while it is reached.
    void ownFrame(const std::string& From, const std::string& To, const std::string& Data);
    // The status beacon, due every StatusMinutes.
    void sendStatus();
    // The operator ended fill-in digipeating in Setup while APRS-IS is still away.
    void fillInEnded();
    // DigiWhenIsDown: told true when APRS-IS becomes unreachable, false once it is back;
    // answers whether the station's digipeating changed.
    std::function<bool(bool)> fallback;
    // Each packet counted, for the statistics and their log; why: the reason of a drop.
    std::function<void(IGateCount, const std::string& why)> counted;

    struct Counts {
        long gatedUp = 0;
        long notUp = 0; // heard while APRS-IS was unreachable
        long gatedDown = 0;
        std::map<std::string, long> dropped; // up, by reason
        std::map<std::string, long> droppedDown; // by reason
    };
    const Counts& counts() const { return tally; }
    std::string stateText() const { return state; }

signals:
    void stateChanged(const std::string& text); // "IGate: connected to ...", "IGate: not connected"

private:
    void setState(std::string text);
    igate::AprsIsLogin loginOf() const;
    void lineFromIs(const std::string& line);
    void reachable(bool up);
    void count(IGateCount kind, const std::string& why = {});

    ErrorLog& log;
    const Clock& clock;
    const DigiSettings& settings;
    UserMessages& messages;
    FrameSender& rf;
    const std::string version;
    const LinkTiming timing;
    std::unique_ptr<igate::AprsIsConnection> link;
    UpJudge up{settings};
    std::string downFilterText;
    std::variant<PacketFilter, FilterError> downFilter = PacketFilter{};
    igate::DownGate down;
    Counts tally;
    std::string state;
    bool wanted = false; // started, not yet stopped
    igate::AprsIsLogin loginInUse;
    int statusMinutesInUse = 0;
    bool away = false; // APRS-IS is unreachable: a failed attempt or a loss, and no login since
    QTimer statusTimer;
};

// DigiWhenIsDown: a receive-only site digipeats as a fill-in (DirectOnly,
// MaxHops=1) while APRS-IS is unreachable. The settings are changed in memory
// only, and put back before any save, so that the file never holds the fallback.
class FillInFallback final : public TemporarySettings {
public:
    FillInFallback(DigiSettings& settings, ErrorLog& log) : settings(settings), log(log) {}
    // True when the station's digipeating changed.
    bool set(bool on);
    void undo(DigiSettings& settings) const override;
    // Ends when the operator has turned digipeating or DigiWhenIsDown on or off meanwhile.
    void redo() override;
    // Told when redo ends it, so that the IGate's row no longer says it is on.
    std::function<void()> ended;

private:
    DigiSettings& settings;
    ErrorLog& log;
    bool active = false;
    bool directOnly = false;
    int16_t maxHops = 0;
};

// The station's own position report: on the air, and to APRS-IS as well.
class AlsoToIGate final : public FrameSender {
public:
    AlsoToIGate(FrameSender& air, IGateStation& igate) : air(air), igate(igate) {}
    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                     int Port, const std::string& FrameKind) override
    {
        air.SendUIFrame(From, To, Via, Data, Port, FrameKind);
        igate.ownFrame(From, To, Data);
    }

private:
    FrameSender& air;
    IGateStation& igate;
};

} // namespace kestrin
