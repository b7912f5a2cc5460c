// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "base/DigiSettings.h"
#include "digipeater/DailyLog.h"
#include "digipeater/DigiFromEditing.h"
#include "digipeater/FrameHandler.h"
#include "network/AprsBeacon.h"
#include "network/DigiMessages.h"
#include "shell/PostedMessages.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;

// Timer durations, injected so tests can run the set-up in milliseconds.
struct StationOptions {
    int connectTimeoutMs = 5000; // tmrAGWConnect
    int answerWaitMs = 4000;     // each of the port-information and version requests
    int txIntervalMs = 60000;    // tmrTx
    int utilIntervalMs = 2000;   // tmrUtil
    // After a failed attempt or a close by the engine; only the user's Disconnect ends the retries.
    int reconnectDelayMs = 10000;
    // Headless, the engine messages name what was tried and what comes next, and
    // come again every unreachableRepeatS while the engine stays away. Under the
    // windows they keep their own texts and each outage shows one box.
    bool headless = false;
    int unreachableRepeatS = 600;
    // An engine that stops reading: past this many unsent bytes the connection is dropped.
    qint64 sendLimitBytes = 1024 * 1024;
    int engineSilenceMs = 60000; // without a byte from the engine, ask it for its version
    int engineAnswerMs = 10000;  // and without an answer to that, reset the connection
    int stopDrainMs = 3000;      // a stop waits this long for the unsent bytes to leave
};

// Fills descriptions from an engine's port information ("n;desc0;desc1;...").
// Text that does not start with a number changes nothing; the count is held to
// the table and to the descriptions actually received.
void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions);

// What the user hears when the settings could not be saved: the file, the
// reason, what becomes of the changes (outcome), and where to look further.
std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog);

// The station at run time, the logic of the status window: the connection to
// the engine and its set-up, the timers, and the received frames. The same
// object runs headless and under the windows.
class Station final : public QObject, public AgwLink, public AgwListener, public RemoteCommands {
    Q_OBJECT

public:
    Station(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing = {});
    ~Station() override;

    // Creation: the settings, an empty heard list, the first status text.
    void load();
    // The timers and the first connection attempt.
    void start();

    void bConnectToAGW(); // the connect or error event answers later
    void FileMenuConnect_Click();
    // Unregister, let the unsent bytes leave (for at most stopDrainMs), close,
    // save, then emit unloaded; runs once, whatever asks for it.
    void Unload();
    // Bytes still unsent when the stop gave up waiting; 0 after a clean stop.
    qint64 unsentAtStop() const { return unsentBytes; }

    void tmrAGWConnect_Timer();
    void tmrUtil_Timer();

    // The menus' verbs.
    void sendPosition() { digiMessages.SendPos(); }
    void sendInfo() { digiMessages.SendDigiInfo(); }
    void requestInfo() { digiMessages.SendRequestInfo(); }
    void SendRemoteCommand(const std::string& To, RemoteCommand command) override
    {
        digiMessages.SendRemoteCommand(To, command);
    }
    // "Show Raw Kiss Data": while shown, each monitored frame goes to the lines given.
    void setMonitorLines(std::function<void(const std::string&)> lines) { codec.monitorLines = std::move(lines); }
    void showMonitor(bool shown) { codec.ShowMonitor(shown); }
    bool monitorShown() const { return codec.MonitorOn; }

    // Each received frame's report, and the digi-from table's edits.
    const FrameHandler& frames() const { return frameHandler; }
    DigiFromEditing& digiStations() { return digiFromEditing; }

    // The File menu's Connect item.
    bool connectItemEnabled() const { return itemEnabled; }
    const QString& connectItemCaption() const { return itemCaption; }

    void send(const std::string& bytes) override;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port) override;
    void portInfoReceived(const std::string& PortInfoText) override;
    void versionReceived(const std::string& VersionText) override;
    void protocolError() override;

    bool bConnected = false;
    bool bClosingDown = false;

signals:
    void connectItemChanged(bool enabled, const QString& caption);
    void connecting(const QString& host, const QString& port); // at each connection attempt
    void unloaded(bool saved);
    void panelChanged(int panel, const std::string& text); // the status bar's panels 1 and 3

private:
    enum class SetUp { Idle, PortInfo, Version };

    void tcpWinsock_Connect();
    void tcpWinsock_DataArrival();
    void tcpWinsock_Close();
    void tcpWinsock_Error(QAbstractSocket::SocketError error);
    void answerTimer_Timer();

    void requestVersion();
    void finishSetUp(const std::string& VersionText);
    void closeSocket();
    void setConnectItem(bool enabled, const QString& caption);
    void scheduleReconnect();
    bool dueForReport();
    void attemptFailed(const std::string& reason);
    void outageBegins(const std::string& report);
    std::string retryText() const;

    // What becomes of the bytes still queued when a connection ends.
    enum class Unsent { Sent, Dropped };
    // Ends a connection the engine no longer serves: reported, shown, and
    // connected again after the reconnect delay, headless or not.
    void resetConnection(const std::string& report, const std::string& panelText, Unsent unsent);
    void connectionLost(const std::string& panelText, Unsent unsent);
    void engineWatch_Timer();
    void tcpWinsock_BytesWritten(qint64 bytes);
    void finishUnload(bool announce);

    Context& ctx;
    SettingsStore& store;
    UserMessages& messages;
    PostedMessages postedMessages{*this, messages}; // for faults met inside the intake or a frame
    const StationOptions timing;

    bool itemEnabled = true;
    QString itemCaption = QStringLiteral("&Connect");
    SetUp setUp = SetUp::Idle;
    // When an engine message was last shown since the last connection.
    QDateTime lastEngineReport;
    // Since when the engine has been lost or unreachable; invalid while connected.
    QDateTime outageSince;

public:
    // The engine connection, built from the references above, so declared after them. It
    // stays open to the station's tests until it moves behind its own interface.
    QTimer tmrAGWConnect;
    QTimer tmrTx;
    QTimer tmrUtil;
    AGW_Code codec;

private:
    DigiMessages digiMessages;
    AprsBeacon aprsBeacon;
    FrameHandler frameHandler;
    DailyLog dailyLog;
    DigiFromEditing digiFromEditing;

public:
    QTcpSocket tcpWinsock;

private:
    QTimer answerTimer; // the wait for a port-information or version answer
    QTimer reconnectTimer;

    QTimer engineWatch;       // the engine's silence, then the wait for its answer
    bool engineAsked = false; // engineWatch is waiting for the answer to an "R"
    QTimer stopTimer;         // the stop's wait for the unsent bytes
    qint64 pendingAtStop = 0; // bytes not yet handed to the system since the stop began
    qint64 unsentBytes = 0;
    bool unloadFinished = false;
};

} // namespace kestrin
