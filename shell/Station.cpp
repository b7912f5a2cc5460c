#include "shell/Station.h"

#include "digipeater/Context.h"
#include "base/UserMessages.h"
#include "config/SettingsStore.h"
#include "base/Text.h"
#include "engine/StrParse.h"

#include <algorithm>

namespace kestrin {

namespace {

constexpr std::string_view Module = "frmMain";

const QString CaptionConnect = QStringLiteral("Connect");
const QString CaptionDisconnect = QStringLiteral("Disconnect");

} // namespace

void storePortDescriptions(const std::string& PortInfoText, PortDescriptions& descriptions)
{
    std::vector<std::string> elements = StrParse(PortInfoText, ';');
    const std::string& first = elements.front();
    if (first.empty() || !isDigit(first.front()))
        return;

    size_t count = 0;
    for (char c : first) {
        if (!isDigit(c))
            break;
        count = std::min<size_t>(count * 10 + static_cast<size_t>(c - '0'), TableSize);
    }
    // Engines end every description with ";": the empty piece after the last one is not a description.
    if (elements.size() > 1 && elements.back().empty())
        elements.pop_back();
    count = std::min(count, elements.size() - 1);
    std::copy_n(elements.begin() + 1, count, descriptions.begin());
}

Station::Station(Context& ctx, SettingsStore& store, StatusView& view, UserMessages& messages,
                 StationOptions timing)
    : ctx(ctx), store(store), view(view), messages(messages), timing(timing),
      codec(ctx.errorLog, *this, *this), digiMessages(ctx, codec, codec), aprsBeacon(ctx, codec),
      frameHandler(ctx, codec, digiMessages, view, options)
{
    tmrAGWConnect.setInterval(timing.connectTimeoutMs);
    tmrAGWConnect.setSingleShot(true);
    tmrTx.setInterval(timing.txIntervalMs);
    tmrUtil.setInterval(timing.utilIntervalMs);
    answerTimer.setInterval(timing.answerWaitMs);
    answerTimer.setSingleShot(true);
    reconnectTimer.setInterval(timing.reconnectDelayMs);
    reconnectTimer.setSingleShot(true);

    connect(&tmrAGWConnect, &QTimer::timeout, this, &Station::tmrAGWConnect_Timer);
    connect(&tmrTx, &QTimer::timeout, this,
            [this] { continueOnFailure(this->ctx.errorLog, [this] { digiMessages.tmrTx_Timer(); }); });
    connect(&tmrTx, &QTimer::timeout, this, [this] { aprsBeacon.tmrTx_Timer(); });
    connect(&tmrUtil, &QTimer::timeout, this, &Station::tmrUtil_Timer);
    connect(&answerTimer, &QTimer::timeout, this, &Station::answerTimer_Timer);
    connect(&reconnectTimer, &QTimer::timeout, this, &Station::bConnectToAGW);

    connect(&tcpWinsock, &QTcpSocket::connected, this, &Station::tcpWinsock_Connect);
    connect(&tcpWinsock, &QTcpSocket::readyRead, this, &Station::tcpWinsock_DataArrival);
    connect(&tcpWinsock, &QTcpSocket::disconnected, this, &Station::tcpWinsock_Close);
    connect(&tcpWinsock, &QTcpSocket::errorOccurred, this, &Station::tcpWinsock_Error);
}

Station::~Station()
{
    // A socket destroyed while open reports its close; nothing here may hear it.
    tcpWinsock.disconnect(this);
}

void Station::load()
{
    traced(ctx.errors, ctx.errorLog, Module, "Form_Load", [&] {
        view.setPanel(1, "Not Connected to the AGWPE");
        LoadSettings(ctx, store);
        ctx.heard.HeardListEmpty = true;
    });
}

void Station::start()
{
    tmrTx.start();
    tmrUtil.start();
    bConnectToAGW();
}

void Station::bConnectToAGW()
{
    traced(ctx.errors, ctx.errorLog, Module, "bConnectToAGW", [&] {
        if (bClosingDown)
            return;
        reconnectTimer.stop();
        tcpWinsock.abort(); // a socket left half-open by an earlier attempt
        bool valid = false;
        const quint16 port = QString::fromStdString(ctx.settings.IPPort).toUShort(&valid);
        emit connecting(QString::fromStdString(ctx.settings.IPAddress), QString::fromStdString(ctx.settings.IPPort));
        tcpWinsock.connectToHost(QString::fromStdString(ctx.settings.IPAddress), valid ? port : 0);
        setConnectItem(false, itemCaption);
        tmrAGWConnect.start();
    });
}

void Station::FileMenuConnect_Click()
{
    traced(ctx.errors, ctx.errorLog, Module, "FileMenuConnect_Click", [&] {
        if (!bConnected) {
            bConnectToAGW();
            return;
        }
        continueOnFailure(ctx.errorLog, [&] { codec.UnregisterCallsign(ctx.settings.Callsign); });
        closeSocket();
        setConnectItem(true, CaptionConnect);
        view.setPanel(1, "Not Connected to AGW");
        view.setPanel(3, "");
    });
}

void Station::Unload()
{
    if (bClosingDown)
        return;
    bClosingDown = true;
    bool saved = false;
    traced(ctx.errors, ctx.errorLog, Module, "Form_Unload", [&] {
        for (QTimer* timer : {&tmrAGWConnect, &tmrTx, &tmrUtil, &answerTimer, &reconnectTimer})
            timer->stop();
        if (bConnected) {
            continueOnFailure(ctx.errorLog, [&] { codec.UnregisterCallsign(ctx.settings.Callsign); });
            closeSocket();
        } else {
            tcpWinsock.abort(); // an attempt still pending
        }
        saved = SaveSettings(ctx, store);
    });
    if (!saved)
        messages.show("Kestrin",
                      "The settings could not be saved to " + store.fileOf("Kestrin").toStdString() +
                          ", so the changes of this run are lost. Check that the folder " +
                          store.folder().toStdString() +
                          " exists, can be written by this user and is on a disk with free space; "
                          "the error log " + ctx.errorLog.path().toStdString() + " has the details.",
                      UserMessages::Icon::Critical);
    emit unloaded(saved);
}

void Station::tmrAGWConnect_Timer()
{
    continueOnFailure(ctx.errorLog, [&] {
        tmrAGWConnect.stop();
        setConnectItem(true, itemCaption);
        tcpWinsock.abort();
        if (dueForReport(lastTimeoutReport))
            messages.show("Kestrin", "Unable to Connect to AGW. Please ensure that AGW is running and accesible",
                          UserMessages::Icon::Critical);
        scheduleReconnect();
    });
}

void Station::tmrUtil_Timer()
{
    traced(ctx.errors, ctx.errorLog, Module, "tmrUtil_Timer", [&] {
        if (digiMessages.ShutdownRequested)
            Unload();
    });
}

void Station::send(const std::string& bytes)
{
    if (tcpWinsock.state() != QAbstractSocket::ConnectedState)
        throw Failure(Failure::ProtocolError,
                      "Wrong protocol or connection state for the requested transaction or request");
    tcpWinsock.write(bytes.data(), static_cast<qint64>(bytes.size()));
    tcpWinsock.flush(); // a repeat leaves now, not at the next pass of the event loop
}

void Station::AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                               const std::string& Data, int Length, const std::string& FrameType, int Port)
{
    frameHandler.AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port);
}

void Station::portInfoReceived(const std::string& PortInfoText)
{
    if (setUp != SetUp::PortInfo)
        return;
    answerTimer.stop();
    storePortDescriptions(PortInfoText, ctx.portDescriptions);
    requestVersion();
}

void Station::versionReceived(const std::string& VersionText)
{
    if (setUp != SetUp::Version)
        return;
    answerTimer.stop();
    finishSetUp(VersionText);
}

void Station::tcpWinsock_Connect()
{
    continueOnFailure(ctx.errorLog, [&] {
        bConnected = true;
        lastErrorReport = lastTimeoutReport = QDateTime();
        tmrAGWConnect.stop();
        tcpWinsock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        codec.resetIntake();
        tmrTx.start();
        tmrUtil.start();
        view.setPanel(1, "Connected to " + ctx.settings.IPAddress + " On port " + ctx.settings.IPPort);
        // The engine's answers arrive as data events; each one moves the set-up on.
        setUp = SetUp::PortInfo;
        answerTimer.start();
        codec.requestPortInfo();
    });
}

void Station::answerTimer_Timer()
{
    continueOnFailure(ctx.errorLog, [&] {
        if (setUp == SetUp::PortInfo)
            requestVersion();
        else if (setUp == SetUp::Version)
            finishSetUp("");
    });
}

void Station::requestVersion()
{
    setUp = SetUp::Version;
    answerTimer.start();
    codec.requestVersion();
}

void Station::finishSetUp(const std::string& VersionText)
{
    setUp = SetUp::Idle;
    view.setPanel(3, "AGW Version " + VersionText);
    digiMessages.DigiTxCount = 999;
    continueOnFailure(ctx.errorLog, [&] { digiMessages.tmrTx_Timer(); });
    aprsBeacon.connected();
    setConnectItem(true, CaptionDisconnect);
    continueOnFailure(ctx.errorLog, [&] { codec.bRegisterCallsign(ctx.settings.Callsign); });
    // "k" toggles raw reporting in the engines: once per connection.
    continueOnFailure(ctx.errorLog, [&] { codec.EnableRawFrames(); });
}

void Station::tcpWinsock_DataArrival()
{
    continueOnFailure(ctx.errorLog, [&] {
        const QByteArray bytes = tcpWinsock.readAll();
        codec.ReceiveData(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}

void Station::tcpWinsock_Close()
{
    if (!bConnected)
        return; // our own close, already handled
    continueOnFailure(ctx.errorLog, [&] {
        bConnected = false;
        setUp = SetUp::Idle;
        for (QTimer* timer : {&tmrAGWConnect, &tmrTx, &tmrUtil, &answerTimer})
            timer->stop();
        tcpWinsock.abort();
        setConnectItem(true, CaptionConnect);
        view.setPanel(1, "Not Connected to AGW");
        view.setPanel(3, "");
        scheduleReconnect();
    });
}

void Station::tcpWinsock_Error(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the engine closed the connection: the close event follows
    continueOnFailure(ctx.errorLog, [&] {
        if (dueForReport(lastErrorReport))
            messages.show("AGW Error",
                          tcpWinsock.errorString().toStdString() +
                              ". Please ensure that AGW is running an that the IP and Port are set correctly. "
                              "To connect to AGW select the Connect option from the file menu",
                          UserMessages::Icon::Critical);
        // On an open connection this close ends in the close event, as a close by the engine would.
        tcpWinsock.abort();
    });
}

void Station::closeSocket()
{
    bConnected = false;
    setUp = SetUp::Idle;
    answerTimer.stop();
    tcpWinsock.flush(); // the last frames ("x") leave before the close
    tcpWinsock.disconnectFromHost();
}

void Station::setConnectItem(bool enabled, const QString& caption)
{
    if (enabled == itemEnabled && caption == itemCaption)
        return;
    itemEnabled = enabled;
    itemCaption = caption;
    emit connectItemChanged(itemEnabled, itemCaption);
}

void Station::scheduleReconnect()
{
    if (timing.reconnect && !bClosingDown)
        reconnectTimer.start();
}

bool Station::dueForReport(QDateTime& last)
{
    // Retried every few seconds, an engine that stays away would fill a journal.
    const QDateTime now = ctx.clock.now();
    if (timing.reconnect && last.isValid() && last <= now && last.secsTo(now) < timing.unreachableRepeatS)
        return false;
    last = now;
    return true;
}

} // namespace kestrin
