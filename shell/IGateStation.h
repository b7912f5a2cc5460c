// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"
#include "engine/PacketFilter.h"
#include "igate/AprsIsConnection.h"
#include "igate/DownGate.h"
#include "igate/UpGate.h"

#include <QObject>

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
    void frameHeard(const FrameReport& report);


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
    void lineFromIs(const std::string& line);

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
};

} // namespace kestrin
