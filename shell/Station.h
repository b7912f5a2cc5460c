// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AgwConnection.h"
#include "kiss/KissConnection.h"
#include "digipeater/FrameHandler.h"
#include "digipeater/StatusView.h"
#include "network/AprsBeacon.h"
#include "network/DigiMessages.h"
#include "shell/EngineLink.h"
#include "shell/PostedMessages.h"

#include <QObject>
#include <QString>
#include <QTimer>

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
};

// What the user hears when the settings could not be saved: the file, the
// reason, what becomes of the changes (outcome), and where to look further.
std::string settingsNotSavedText(const SettingsStore& store, const std::string& reason, std::string_view outcome,
                                 const QString& errorLog);

// The station at run time, the logic of the status window: the digipeater
// behind its engine, the timers, and load and save. The same object runs
// headless and under the windows.
class Station final : public QObject {
    Q_OBJECT

public:
    Station(Context& ctx, SettingsStore& store, StatusView& view, UserMessages& messages,
            StationOptions timing = {});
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

    // The File menu's Connect item.
    bool connectItemEnabled() const { return itemEnabled; }
    const QString& connectItemCaption() const { return itemCaption; }

    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port);

    bool bClosingDown = false;
    ViewOptions options; // the View Options menu's check marks

signals:
    void connectItemChanged(bool enabled, const QString& caption);
    void connecting(const QString& host, const QString& port); // at each connection attempt
    void unloaded(bool saved);

private:
    void engineReady(const EngineReport& report);
    void engineLost(const std::string& reason);
    void finishUnload(qint64 unsent);
    void setConnectItem(bool enabled, const QString& caption);

    Context& ctx;
    SettingsStore& store;
    StatusView& view;
    UserMessages& messages;
    PostedMessages postedMessages{*this, messages}; // for faults met inside the intake or a frame
    const bool headless; // a stop's unsent bytes are told beside its exit status

    bool itemEnabled = true;
    QString itemCaption = QStringLiteral("&Connect");
    qint64 unsentBytes = 0;

public: // built from the references above, so declared after them
    QTimer tmrTx;
    QTimer tmrUtil;
    AgwConnection connection; // seen through engine only
    KissConnection kiss;
    EngineLink engine; // the one of the two Interface chose
    DigiMessages digiMessages;
    AprsBeacon aprsBeacon;
    FrameHandler frameHandler;

private:
    Transport& transport = engine;
};

} // namespace kestrin
