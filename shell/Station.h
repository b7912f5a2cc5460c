// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AgwConnection.h"
#include "base/DigiSettings.h"
#include "digipeater/DailyLog.h"
#include "digipeater/DigiFromEditing.h"
#include "digipeater/FrameHandler.h"
#include "network/AprsBeacon.h"
#include "network/DigiMessages.h"
#include "shell/BeaconSchedule.h"
#include "shell/IGateStation.h"
#include "shell/Links.h"
#include "shell/PostedMessages.h"
#include "shell/SettingsEditing.h"
#include "stats/ChannelStatistics.h"
#include "stats/CountingSender.h"
#include "stats/Telemetry.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;

// Timer durations, injected so tests can run the set-up in milliseconds.
struct StationOptions : AgwTiming {
    int txIntervalMs = 60000;  // tmrTx
    int utilIntervalMs = 2000; // tmrUtil
    int summaryIntervalMs = 3600000; // the channel's one-line summary
};

// What the user hears when the settings could not be saved: the file, the
// reason, what becomes of the changes (outcome), and where to look further.
std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog);

// The station at run time, the logic of the status window: the digipeater
// behind its engine, the timers, and load and save. The same object runs
// headless and under the windows.
class Station final : public QObject, public RemoteCommands {
    Q_OBJECT

public:
    Station(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing = {});
    ~Station() override;

    // Creation: the settings, an empty heard list, the first status text.
    void load();
    // The timers and the first connection attempt.
    void start();

    void bConnectToAGW(); // the engine answers later
    void FileMenuConnect_Click();
    // Unregister, let the unsent bytes leave (for at most stopDrainMs), close,
    // save, then emit unloaded; runs once, whatever asks for it.
    void Unload();
    // Bytes still unsent when the stop gave up waiting; 0 after a clean stop.
    qint64 unsentAtStop() const { return unsentBytes; }
    bool bConnected() const { return transport.bConnected(); }

    void tmrUtil_Timer();
    // On the first call of each day, the daily logs older than KeepLogDays are removed.
    void pruneLogs();

    // The menus' verbs.
    void sendPosition() { digiMessages.SendPos(); }
    void sendInfo() { digiMessages.SendDigiInfo(); }
    void requestInfo() { digiMessages.SendRequestInfo(); }
    void SendRemoteCommand(const std::string& To, RemoteCommand command) override
    {
        frameHandler.SendRemoteCommand(To, command);
    }
    // "Show Raw Kiss Data": while shown, each monitored frame goes to the lines given.
    void setMonitorLines(std::function<void(const std::string&)> lines) { monitorLines = std::move(lines); }
    void showMonitor(bool shown) { transport.setTracing(shown); }
    bool monitorShown() const { return transport.tracing(); }

    // Each received frame's report, and the digi-from table's edits.
    const FrameHandler& frames() const { return frameHandler; }
    DigiFromEditing& digiStations() { return digiFromEditing; }
    // The channel's counters, for the Statistics window and the hourly line.
    const ChannelStatistics& statistics() const { return channelStatistics; }
    // The settings, rules, port switches and regions, and their edits.
    SettingsEditing& settings() { return settingsEditing; }
    // The IGate to APRS-IS; off unless [IGate] names a server.
    const IGateStation& igate() const { return igateStation; }

    // The File menu's Connect item.
    bool connectItemEnabled() const { return itemEnabled; }
    const QString& connectItemCaption() const { return itemCaption; }

    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID = FrameHandler::AprsPid);

    // Test seams: the station's own tests look at its timers and drive its connection.
    const QTimer& txTimerForTests() const { return tmrTx; }
    const QTimer& utilTimerForTests() const { return tmrUtil; }
    const QTimer& heldTimerForTests() const { return heldTimer; }
    AgwConnection& connectionForTests() { return dynamic_cast<AgwConnection&>(*engine.chosen()); }
    Transport* furtherLinkForTests(int link) { return engine.further(link); }
    FrameHandler& frameHandlerForTests() { return frameHandler; }

signals:
    void connectItemChanged(bool enabled, const QString& caption);
    void connecting(const std::string& engine); // at each connection attempt: "127.0.0.1:8000", "the KISS TNC on /dev/ttyUSB0"
    void unloaded(bool saved);
    void panelChanged(int panel, const std::string& text); // the status bar's panels 1 and 3
    void summaryDue(const std::string& line); // the channel's last hour, every hour
    void linkChanged(int link, const std::string& text); // a further link's state: "Link 1: ..."

private:
    void engineReady(const EngineReport& report);
    void engineLost(const std::string& reason);
    void finishUnload(qint64 unsent);
    void waitForHeldRepeat();
    void waitForMidnight();
    void setConnectItem(bool enabled, const QString& caption);
    // The status bar's text while no engine is connected, in the words of the engine Interface names.
    std::string notConnectedText(bool atLoad) const;

    Context& ctx;
    SettingsStore& store;
    UserMessages& messages;
    PostedMessages postedMessages{*this, messages}; // for faults met inside the intake or a frame
    LinkMessages linkMessages{postedMessages};
    const bool headless; // a stop's unsent bytes are told beside its exit status
    bool bClosingDown = false;
    bool linkWanted = false; // the link is up or being reached; the user's Disconnect ends it

    bool itemEnabled = true;
    QString itemCaption = QStringLiteral("&Connect");
    qint64 unsentBytes = 0;
    std::function<void(const std::string&)> monitorLines;

    // Built from the references above, so declared after them.
    QTimer tmrTx;
    QTimer tmrUtil;
    Links engine; // link 0 as Interface chose, and the further links
    ChannelStatistics channelStatistics;
    CountingSender messageSender; // the station's own frames go through these to be counted
    CountingSender beaconSender;
    AlsoToIGate positionSender; // the position report goes to APRS-IS too
    DigiMessages digiMessages;
    AprsBeacon aprsBeacon;
    BeaconSchedule beacons;
    TelemetryBeacon telemetry;
    FrameHandler frameHandler;
    DailyLog dailyLog;
    DigiFromEditing digiFromEditing;
    SettingsEditing settingsEditing;
    IGateStation igateStation;
    FillInFallback fillIn;
    Transport& transport = engine;
    QTimer heldTimer; // runs only while a ViscousDelay repeat is held, until the first falls due
    QTimer summaryTimer;
    QTimer dayTimer; // the next midnight, when old daily logs go
    QDate logsPrunedOn;
};

} // namespace kestrin
