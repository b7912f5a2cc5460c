// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/KissConnection.h"

#include "base/UserMessages.h"
#include "errors/EnhancedErrors_Module.h"
#include "transport/Interfaces.h"

namespace kestrin {

namespace {

// Runs the link to a KISS TNC over TCP or a serial line behind one set of device operations.
// openDevice fixes the choice in onSerial; linkOpens clears the intake, setUp sends the channel
// parameters, and the frames the codec decodes leave as the frameReceived signal. linkEnds logs
// what the intake dropped, from counts that stay until the next linkOpens.
std::optional<uint8_t> parameter(int16_t value)
{
    // The range is tested before the cast, which would turn 300 into 44.
    if (value < 0 || value > 255)
        return std::nullopt; // not set
    return static_cast<uint8_t>(value);
}

} // namespace

KissConnection::KissConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings,
                               UserMessages& messages, KissTiming timing)
    : CodecLink(log, clock, timing), settings(settings), messages(messages)
{
    codec.frames = [this](const ReceivedFrame& frame) { emit frameReceived(frame); };
    watchSocket(socket);
    watchDevice(serialPort);
    connect(&serialPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device unplugged, or a pseudo terminal whose other side closed, reads as a resource error;
        // a device that does not open fails its attempt where it is opened.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && onSerial &&
            state() != State::Connecting)
            deviceFailed(serialPort.errorString().toStdString());
    });
}

KissConnection::~KissConnection()
{
    // A device closed by its destructor reports it; nothing here may hear that.
    socket.disconnect(this);
    serialPort.disconnect(this);
}

// The setting as it is now; the device in use goes by onSerial, so a changed setting does not move
// an open link to the other device.
bool KissConnection::serial() const
{
    return settings.Interface == interfaces::KissSerial;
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
std::string KissConnection::engineName() const
{
    if (serial())
        return "KISS TNC on " + settings.SerialDevice;
    return "KISS TNC at " + settings.IPAddress + ':' + settings.IPPort;
}

void KissConnection::openDevice()
{
    onSerial = serial();
    if (!onSerial) {
        connectTo(socket, settings.IPAddress, settings.IPPort);
        return;
    }
    serialPort.setPortName(QString::fromStdString(settings.SerialDevice));
    bool valid = false;
    const qint32 baud = QString::fromStdString(settings.SerialBaud).toInt(&valid);
    // A rate that is not a positive whole number falls back, so "fast" and "0" both open at 9600.
    serialPort.setBaudRate(valid && baud > 0 ? baud : 9600);
    serialPort.setDataBits(QSerialPort::Data8);
    serialPort.setParity(QSerialPort::NoParity);
    serialPort.setStopBits(QSerialPort::OneStop);
    // KISS data is binary: software flow control would take bytes out of frames as its XON and
    // XOFF.
    serialPort.setFlowControl(QSerialPort::NoFlowControl);
    if (serialPort.open(QIODevice::ReadWrite))
        deviceOpened();
    else
        failAttempt(Cause::Unreachable, serialPort.errorString().toStdString());
}

void KissConnection::linkOpens()
{
    if (!onSerial) {
        // Qt can set these only once the underlying socket exists, so they are not set in
        // openDevice.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    }
    // Half a frame left from the last link would otherwise run into the first bytes of this one.
    codec.resetIntake();
}

void KissConnection::setUp()
{
    continueOnFailure(log, [&] {
        codec.sendParameters(
            {parameter(settings.KissTxDelay), parameter(settings.KissPersist), parameter(settings.KissSlotTime)});
    });
    // Checked after sending, in case a failed send has already ended this attempt.
    if (state() == State::SettingUp)
        setUpDone(EngineReport{{}, std::nullopt, "KISS"});
}

std::string KissConnection::report(Cause cause, const std::string& reason)
{
    const std::string text = plainReport(cause, reason, "the TNC");
    if (text.empty())
        return {};
    // The message box is shown only when beginOutage says so; the status text is returned either
    // way.
    if (beginOutage(text))
        messages.show("Kestrin", text + ".", UserMessages::Icon::Critical);
    return "Not Connected to KISS TNC";
}

// What the TNC's stream held that was no frame, told when the link ends.
void KissConnection::linkEnds()
{
    const kiss::DropCounts& d = codec.drops();
    if (d.total() == 0)
        return;
    log.AppendNotice("From the " + engineName() + ", dropped: " + std::to_string(d.strayBytes) +
                     " bytes between frames, " + std::to_string(d.badEscapes) + " frames with a bad escape, " +
                     std::to_string(d.oversized) + " frames over 2048 bytes, " + std::to_string(d.undecodable) +
                     " frames that did not decode");
}

void KissConnection::closeDevice(bool abort)
{
    closeSocket(socket, abort);
    // The serial port is closed whenever it is open, whatever onSerial says. An orderly close
    // first pushes out waiting bytes; an abort skips that.
    if (serialPort.isOpen()) {
        if (!abort)
            serialPort.flush();
        serialPort.close();
    }
}

void KissConnection::flushDevice()
{
    if (onSerial)
        serialPort.flush();
    else
        StreamLink::flushDevice();
}

} // namespace kestrin
