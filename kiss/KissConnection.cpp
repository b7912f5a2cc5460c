// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/KissConnection.h"

#include "base/Clock.h"
#include "base/UserMessages.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin {

namespace {

std::optional<uint8_t> parameter(int16_t value)
{
    if (value < 0 || value > 255)
        return std::nullopt; // not set
    return static_cast<uint8_t>(value);
}

} // namespace

KissConnection::KissConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings,
                               UserMessages& messages, KissTiming timing)
    : log(log), clock(clock), settings(settings), messages(messages), timing(timing), outage(log, clock),
      codec(log, *this)
{
    codec.monitorLines = [this](const std::string& line) { emit traceLine(line); };
    codec.frames = [this](const ReceivedFrame& frame) { emit frameReceived(frame); };
    connectTimer.setInterval(timing.connectTimeoutMs);
    connectTimer.setSingleShot(true);
    reconnectTimer.setInterval(timing.reconnectDelayMs);
    reconnectTimer.setSingleShot(true);
    stopTimer.setInterval(timing.stopDrainMs);
    stopTimer.setSingleShot(true);

    connect(&connectTimer, &QTimer::timeout, this, [this] {
        if (current == State::Connecting)
            failAttempt("no answer within " + std::to_string(this->timing.connectTimeoutMs / 1000) + " s");
    });
    connect(&reconnectTimer, &QTimer::timeout, this, [this] {
        if (current == State::Retrying)
            attempt();
    });
    connect(&stopTimer, &QTimer::timeout, this, [this] {
        if (current == State::Draining)
            finishStop();
    });

    connect(&socket, &QTcpSocket::connected, this, [this] {
        if (current == State::Connecting)
            linkOpened();
    });
    connect(&socket, &QTcpSocket::disconnected, this, [this] {
        if (current == State::Draining)
            finishStop();
        else if (current == State::Ready)
            linkFailed("the TNC closed the connection");
    });
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // the close event follows
        const std::string reason = socket.errorString().toStdString();
        if (current == State::Connecting)
            failAttempt(reason);
        else if (current == State::Ready)
            linkFailed(reason);
        else if (current == State::Draining)
            finishStop();
    });
    connect(&serialPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device unplugged, or a pseudo terminal whose other side closed, reads as a resource error.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !onSerial)
            return;
        const std::string reason = serialPort.errorString().toStdString();
        if (current == State::Ready)
            linkFailed(reason);
        else if (current == State::Draining)
            finishStop();
    });
    for (QIODevice* each : {static_cast<QIODevice*>(&socket), static_cast<QIODevice*>(&serialPort)}) {
        connect(each, &QIODevice::readyRead, this, &KissConnection::dataArrival);
        connect(each, &QIODevice::bytesWritten, this, &KissConnection::bytesWritten);
    }
}

KissConnection::~KissConnection()
{
    // A device closed by its destructor reports it; nothing here may hear that.
    socket.disconnect(this);
    serialPort.disconnect(this);
}

bool KissConnection::serial() const
{
    return settings.Interface == "KISS-Serial";
}

QIODevice& KissConnection::device()
{
    return onSerial ? static_cast<QIODevice&>(serialPort) : static_cast<QIODevice&>(socket);
}

std::string KissConnection::connectedText() const
{
    if (onSerial)
        return "Connected to KISS TNC on " + settings.SerialDevice;
    return "Connected to KISS TNC at " + settings.IPAddress + " On port " + settings.IPPort;
}

// The TNC as the error log and the messages name it.
std::string KissConnection::tnc() const
{
    if (serial())
        return "KISS TNC on " + settings.SerialDevice;
    return "KISS TNC at " + settings.IPAddress + ':' + settings.IPPort;
}

std::string KissConnection::retryText() const
{
    return std::to_string(timing.reconnectDelayMs / 1000) + " s";
}

void KissConnection::start()
{
    if (current == State::Idle || current == State::Retrying)
        attempt();
}

void KissConnection::attempt()
{
    current = State::Connecting;
    reconnectTimer.stop();
    closeDevice(true); // whatever an earlier attempt left half-open
    onSerial = serial();
    emit attempting();
    if (current != State::Connecting)
        return;
    if (onSerial) {
        serialPort.setPortName(QString::fromStdString(settings.SerialDevice));
        bool valid = false;
        const qint32 baud = QString::fromStdString(settings.SerialBaud).toInt(&valid);
        serialPort.setBaudRate(valid && baud > 0 ? baud : 9600);
        serialPort.setDataBits(QSerialPort::Data8);
        serialPort.setParity(QSerialPort::NoParity);
        serialPort.setStopBits(QSerialPort::OneStop);
        serialPort.setFlowControl(QSerialPort::NoFlowControl);
        if (!serialPort.open(QIODevice::ReadWrite)) {
            failAttempt(serialPort.errorString().toStdString());
            return;
        }
        linkOpened();
        return;
    }
    bool valid = false;
    const quint16 port = QString::fromStdString(settings.IPPort).toUShort(&valid);
    socket.connectToHost(QString::fromStdString(settings.IPAddress), valid ? port : 0);
    if (current == State::Connecting)
        connectTimer.start();
}

void KissConnection::failAttempt(const std::string& reason)
{
    continueOnFailure(log, [&] {
        current = State::Retrying;
        connectTimer.stop();
        closeDevice(true);
        reportOutage("Cannot reach the " + tnc() + ": " + reason + "; trying again every " + retryText());
        reconnectTimer.start();
        emit attemptFailed();
    });
}

void KissConnection::linkOpened()
{
    continueOnFailure(log, [&] {
        current = State::Ready;
        connectTimer.stop();
        outage.end(tnc());
        if (!onSerial) {
            socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        }
        codec.resetIntake();
        emit opened();
        if (current != State::Ready)
            return;
        continueOnFailure(log, [&] {
            codec.sendParameters(
                {parameter(settings.KissTxDelay), parameter(settings.KissPersist), parameter(settings.KissSlotTime)});
        });
        if (current == State::Ready)
            emit ready(EngineReport{{}, std::nullopt, "KISS"});
    });
}

void KissConnection::dataArrival()
{
    continueOnFailure(log, [&] {
        const QByteArray bytes = device().readAll(); // always read: a TNC whose host stops reading stalls
        if (current != State::Ready)
            return;
        codec.ReceiveData(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}

void KissConnection::linkFailed(const std::string& reason)
{
    continueOnFailure(log, [&] { dropLink("The link to the " + tnc() + " ended: " + reason); });
}

// Ends a link that was open; reported once, tried again after the delay.
void KissConnection::dropLink(const std::string& report)
{
    reportDrops();
    current = State::Retrying;
    closeDevice(true);
    reportOutage(report + "; connecting again every " + retryText());
    reconnectTimer.start();
    emit lost("Not Connected to KISS TNC");
}

void KissConnection::reportOutage(const std::string& report)
{
    if (outage.begin(report))
        messages.show("Kestrin", report + ".", UserMessages::Icon::Critical);
}

void KissConnection::reportDrops()
{
    const kiss::DropCounts& d = codec.drops();
    if (d.total() == 0)
        return;
    log.AppendNotice("From the " + tnc() + ", dropped: " + std::to_string(d.strayBytes) + " bytes between frames, " +
                     std::to_string(d.badEscapes) + " frames with a bad escape, " + std::to_string(d.oversized) +
                     " frames over 2048 bytes, " + std::to_string(d.undecodable) + " frames that did not decode");
}

void KissConnection::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                                 const std::string& Data, int Port, const std::string& FrameKind)
{
    codec.SendUIFrame(From, To, Via, Data, Port, FrameKind);
}

void KissConnection::send(const std::string& bytes)
{
    if (current != State::Ready)
        throw Failure(Failure::ProtocolError,
                      "Wrong protocol or connection state for the requested transaction or request");
    QIODevice& out = device();
    if (out.bytesToWrite() + static_cast<qint64>(bytes.size()) > timing.sendLimitBytes) {
        const std::string waiting = std::to_string(out.bytesToWrite());
        dropLink("The " + tnc() + " stopped reading: " + waiting + " bytes were waiting to be sent; link dropped");
        return;
    }
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!onSerial)
        socket.flush(); // a repeat leaves now, not at the next pass of the event loop
}

void KissConnection::bytesWritten(qint64 bytes)
{
    if (current != State::Draining)
        return;
    pendingAtStop -= bytes;
    if (pendingAtStop <= 0)
        finishStop();
}

void KissConnection::disconnectEngine()
{
    const bool away = current == State::Connecting || current == State::Retrying;
    if (current != State::Ready && !away)
        return;
    if (!away)
        reportDrops();
    current = State::Idle;
    connectTimer.stop();
    reconnectTimer.stop();
    closeDevice(away); // away, only a pending attempt is left to end
}

void KissConnection::stop()
{
    if (current == State::Closed)
        return;
    if (current == State::Draining) {
        finishStop(); // a second stop does not wait
        return;
    }
    const bool wasOpen = current == State::Ready;
    connectTimer.stop();
    reconnectTimer.stop();
    pendingAtStop = wasOpen ? device().bytesToWrite() : 0;
    if (pendingAtStop > 0) {
        // The wait is a state, not a nested loop: bytesWritten, the close or the timer ends it.
        current = State::Draining;
        stopTimer.start();
        return;
    }
    if (wasOpen)
        reportDrops();
    current = State::Closed;
    closeDevice(!wasOpen);
    emit stopped(0);
}

void KissConnection::finishStop()
{
    stopTimer.stop();
    const qint64 unsent = std::max<qint64>(0, device().bytesToWrite());
    reportDrops();
    current = State::Closed;
    closeDevice(unsent > 0);
    emit stopped(unsent);
}

void KissConnection::closeDevice(bool abort)
{
    if (abort)
        socket.abort();
    else
        socket.disconnectFromHost(); // the frames already queued still go
    if (serialPort.isOpen()) {
        if (!abort)
            serialPort.flush();
        serialPort.close();
    }
}

} // namespace kestrin
