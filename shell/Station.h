#pragma once

#include "agw/AGW_Code.h"
#include "config/DigiSettings.h"
#include "digipeater/FrameHandler.h"
#include "engine/StatusView.h"
#include "network/AprsBeacon.h"
#include "network/DigiMessages.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <string>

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
    int reconnectDelayMs = 10000;
    bool reconnect = false; // headless: retry after a failed attempt or a close by the engine
    // While retrying, each unreachable message again at most this often (seconds).
    int unreachableRepeatS = 600;
};

// Fills descriptions from an engine's port information ("n;desc0;desc1;...").
// Text that does not start with a number changes nothing; the count is held to
// the table and to the descriptions actually received.
void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions);

// The station at run time, the logic of the status window: the connection to
// the engine and its set-up, the timers, and the received frames. The same
// object runs headless and under the windows.
class Station final : public QObject, public AgwLink, public AgwListener {
    Q_OBJECT

public:
    Station(Context& ctx, SettingsStore& store, StatusView& view, UserMessages& messages,
            StationOptions timing = {});
    ~Station() override;

    // Creation: the settings, an empty heard list, the first status text.
    void load();
    // The timers and the first connection attempt.
    void start();

    void bConnectToAGW(); // the connect or error event answers later
    void FileMenuConnect_Click();
    // Unregister, close, save; runs once, whatever asks for it.
    void Unload();

    void tmrAGWConnect_Timer();
    void tmrUtil_Timer();

    // The File menu's Connect item.
    bool connectItemEnabled() const { return itemEnabled; }
    const QString& connectItemCaption() const { return itemCaption; }

    void send(const std::string& bytes) override;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port) override;
    void portInfoReceived(const std::string& PortInfoText) override;
    void versionReceived(const std::string& VersionText) override;

    bool bConnected = false;
    bool bClosingDown = false;
    ViewOptions options; // the View Options menu's check marks

signals:
    void connectItemChanged(bool enabled, const QString& caption);
    void connecting(const QString& host, const QString& port); // at each connection attempt
    void unloaded(bool saved);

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
    bool dueForReport(QDateTime& last);

    Context& ctx;
    SettingsStore& store;
    StatusView& view;
    UserMessages& messages;
    const StationOptions timing;

    bool itemEnabled = true;
    QString itemCaption = QStringLiteral("&Connect");
    SetUp setUp = SetUp::Idle;
    // When each unreachable message was last shown since the last connection.
    QDateTime lastErrorReport;
    QDateTime lastTimeoutReport;

public: // built from the references above, so declared after them
    QTimer tmrAGWConnect;
    QTimer tmrTx;
    QTimer tmrUtil;
    AGW_Code codec;
    DigiMessages digiMessages;
    AprsBeacon aprsBeacon;
    FrameHandler frameHandler;
    QTcpSocket tcpWinsock;

private:
    QTimer answerTimer; // the wait for a port-information or version answer
    QTimer reconnectTimer;
};

} // namespace kestrin
