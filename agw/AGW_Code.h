// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "transport/ByteLink.h"
#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrin {

class ErrorLog;

// What the intake hands on.
class AgwListener {
public:
    virtual ~AgwListener() = default;
    virtual void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                                  const std::string& Data, int Length, const std::string& FrameType, int Port,
                                  const std::string& PID) = 0;
    virtual void portInfoReceived(const std::string& PortInfoText) = 0; // every "G" answer
    virtual void versionReceived(const std::string& VersionText) = 0;   // every decodable "R" answer
    // The stream has lost its framing (a DataLen above 65535): the buffered
    // bytes are dropped, already reported; only a fresh connection recovers.
    virtual void protocolError() = 0;
};

// The AGW frame codec: stream intake, raw AX.25 decoding, and every frame sent.
class AGW_Code final : public FrameSender, public MonitorTrace {
public:
    AGW_Code(ErrorLog& log, ByteLink& link, AgwListener& listener);

    void ReceiveData(const std::string& Bytes);
    void resetIntake(); // a new connection starts with an empty stream
    // Raw frames dropped since the intake was reset: their AX.25 bytes are no frame to take.
    uint64_t undecodable() const { return undecodableFrames; }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    bool bRegisterCallsign(const std::string& Callsign);
    void UnregisterCallsign(const std::string& Callsign);
    void EnableRawFrames();
    void requestVersion();  // "R"; the answer arrives through the listener
    void requestPortInfo(); // "G"; likewise

    void AddMonitorLine(const std::string& Text) override;
    void ShowMonitor(bool on) { MonitorOn = on; }
    bool MonitorOn = false;
    std::function<void(const std::string&)> monitorLines; // where trace lines go while MonitorOn

private:
    ErrorLog& log;
    ByteLink& link;
    AgwListener& listener;

    // One AGWPE API frame: the header fields as received, then the decoded values.
    struct AgwFrame {
        int Port = 0; // 1-based
        std::string DataKind;
        std::string PID;
        std::string CallFrom;
        std::string CallTo;
        uint32_t DataLen = 0;
        std::string Data;
        std::string Via; // written by the raw-frame decoder only
        std::string Refused; // likewise: why the raw frame is not taken
    };

    bool takeFrame();
    void readHeader(std::string_view header);
    void dispatch();
    bool decodeRawFrame(); // false when the bytes are refused
    void traceShort();
    void traceLong();
    void sendRequest(char kind, const std::string& callFrom = {});

    std::string StreamBuffer;
    size_t consumed = 0; // bytes at the front of StreamBuffer already taken
    bool AwaitingData = false;
    AgwFrame frame;
    bool dropped = false; // the frame in hand did not decode, and was reported as such
    uint64_t undecodableFrames = 0;
};

} // namespace kestrin
