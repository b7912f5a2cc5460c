// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kiss/KissCode.h"
#include "transport/StreamLink.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <string>

namespace kestrin {

class Clock;
class ErrorLog;
class UserMessages;

using KissTiming = LinkTiming;

// A KISS TNC on a TCP port or a serial line, as Interface says at each attempt.
// KISS has no set-up and no probe: the link is ready when it opens, once the
// channel parameters are sent, and a TNC that goes silent is not told from a
// quiet channel, so there is no watchdog; TCP keepalive finds a peer that is gone.
class KissConnection final : public CodecLink<KissCode> {
    Q_OBJECT

public:
    using State = Phase;

    KissConnection(ErrorLog& log, const Clock& clock, const DigiSettings& settings, UserMessages& messages,
                   KissTiming timing = {});
    ~KissConnection() override;

    std::string connectedText() const override;
    State state() const { return phase(); }
    const kiss::DropCounts& drops() const { return codec.drops(); }

private:
    QIODevice& device() override;
    void openDevice() override;
    void linkOpens() override;
    void setUp() override;
    void received(std::string_view bytes) override { codec.ReceiveData(bytes); }
    void linkEnds() override;
    std::string report(Cause cause, const std::string& reason) override;
    std::string engineName() const override;
    void closeDevice(bool abort) override;
    void flushDevice() override;

    bool serial() const;

    const DigiSettings& settings;
    UserMessages& messages;
    bool onSerial = false; // what the current attempt opened

    QTcpSocket socket;
    QSerialPort serialPort;
};

} // namespace kestrin
