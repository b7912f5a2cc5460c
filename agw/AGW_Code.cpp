// SPDX-License-Identifier: GPL-3.0-or-later
#include "agw/AGW_Code.h"

#include "base/Text.h"
#include "base/StrParse.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin {

namespace {

constexpr size_t HeaderSize = 36;
constexpr size_t CallFieldSize = 10;
constexpr size_t CallFromOffset = 8;
constexpr size_t CallToOffset = 18;
constexpr size_t DataLenOffset = 28;
constexpr uint32_t MaxDataLen = 65535;
constexpr int MaxPort = 256; // header byte 0 holds port - 1
constexpr long MaxSsid = 15;
constexpr unsigned char RepeatedBit = 0x80;
constexpr unsigned char LastFieldBit = 0x01;

unsigned char byteAt(std::string_view bytes, size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

std::string textUpToNul(std::string_view bytes)
{
    return std::string(bytes.substr(0, bytes.find('\0')));
}

void writeCall(std::string& header, size_t offset, const std::string& call)
{
    // A longer text would overrun into the next header field.
    const size_t length = std::min(call.size(), CallFieldSize);
    header.replace(offset, length, call, 0, length);
}

std::string emptyHeader(char kind)
{
    std::string header(HeaderSize, '\0');
    header[4] = kind;
    return header;
}

void writeDataLen(std::string& header, uint32_t length)
{
    for (size_t i = 0; i < 4; ++i)
        header[DataLenOffset + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

// The leading number of the text after an SSID's "-", sign included; 0 when there is none.
// Saturates well above any SSID, so that a huge number is refused rather than wrapped.
long leadingNumber(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000L);
    return negative ? -value : value;
}

Failure unencodable(const std::string& address, const std::string& reason)
{
    return Failure(Failure::InvalidCall, "Frame not sent: cannot encode the address \"" + address + "\": " + reason);
}

// One 7-byte address field: six shifted callsign characters and the SSID byte.
std::string encodeAddress(const std::string& address, unsigned char flags)
{
    std::string call = address;
    long ssid = 0;
    if (const auto dash = address.find('-'); dash != std::string::npos) {
        call = address.substr(0, dash);
        ssid = leadingNumber(std::string_view(address).substr(dash + 1));
    }
    if (ssid < 0 || ssid > MaxSsid)
        throw unencodable(address, "SSID outside 0 to 15");
    call.resize(6, ' ');
    std::string field(7, '\0');
    for (size_t i = 0; i < 6; ++i) {
        const auto c = static_cast<unsigned char>(call[i]);
        if (c < 32 || c > 127)
            throw unencodable(address, "callsign character outside 32 to 127");
        field[i] = static_cast<char>(c << 1);
    }
    field[6] = static_cast<char>((ssid << 1) | flags);
    return field;
}

std::string encodeVia(const std::string& Via)
{
    std::string fields;
    if (Via.empty())
        return fields;
    for (std::string element : StrParse(Via, ',')) {
        unsigned char flags = 0;
        if (!element.empty() && element.back() == '*') {
            element.pop_back();
            flags = RepeatedBit;
        }
        fields += encodeAddress(element, flags);
    }
    return fields;
}

} // namespace

AGW_Code::AGW_Code(ErrorLog& log, AgwLink& link, AgwListener& listener) : log(log), link(link), listener(listener) {}

void AGW_Code::ReceiveData(const std::string& Bytes)
{
    // Consumed bytes are dropped once per arrival, not once per frame. A failure
    // inside a dispatch leaves them counted in `consumed`, dropped on the next call.
    StreamBuffer.erase(0, consumed);
    consumed = 0;
    StreamBuffer += Bytes;
    while (takeFrame()) {
    }
    StreamBuffer.erase(0, consumed);
    consumed = 0;
}

void AGW_Code::resetIntake()
{
    StreamBuffer.clear();
    consumed = 0;
    AwaitingData = false;
    frame = AgwFrame{};
}

// Takes one frame from the stream and handles it; false when none is complete.
bool AGW_Code::takeFrame()
{
    if (!AwaitingData) {
        if (StreamBuffer.size() - consumed < HeaderSize)
            return false;
        const std::string_view header = std::string_view(StreamBuffer).substr(consumed, HeaderSize);
        consumed += HeaderSize;
        frame.Data.clear();
        if (byteAt(header, 0) == 0x31) {
            if (consumed < StreamBuffer.size())
                ++consumed;
            return true;
        }
        readHeader(header);
        if (frame.DataLen > MaxDataLen) {
            const uint32_t announced = frame.DataLen;
            StreamBuffer.clear();
            consumed = 0;
            log.HandleError(Failure(Failure::ProtocolError,
                                    "AGW frame header announces " + std::to_string(announced) +
                                        " data bytes, more than 65535; received data discarded"));
            listener.protocolError();
            return false;
        }
        if (frame.DataLen == 0) {
            traceShort();
            dispatch();
            return true;
        }
    }
    if (StreamBuffer.size() - consumed < frame.DataLen) {
        AwaitingData = true;
        return false;
    }
    frame.Data = StreamBuffer.substr(consumed, frame.DataLen);
    consumed += frame.DataLen;
    AwaitingData = false;
    dispatch();
    traceLong();
    return true;
}

void AGW_Code::readHeader(std::string_view header)
{
    frame.Port = byteAt(header, 0) + 1;
    frame.DataKind = std::string(1, header[4]);
    frame.PID = std::string(1, header[6]);
    frame.CallFrom = textUpToNul(header.substr(CallFromOffset, CallFieldSize));
    frame.CallTo = textUpToNul(header.substr(CallToOffset, CallFieldSize));
    frame.DataLen = 0;
    for (size_t i = 0; i < 4; ++i)
        frame.DataLen |= uint32_t(byteAt(header, DataLenOffset + i)) << (8 * i);
}

void AGW_Code::dispatch()
{
    frame.CallTo = asciiUpper(frame.CallTo);
    frame.CallFrom = asciiUpper(frame.CallFrom);
    const std::string& data = frame.Data;
    if (frame.DataKind == "K") {
        decodeRawFrame();
        listener.AGWDecodedPacket(frame.CallFrom, frame.CallTo, frame.Via, frame.Data, static_cast<int>(frame.DataLen),
                                  frame.DataKind, frame.Port);
    } else if (frame.DataKind == "G") {
        listener.portInfoReceived(textUpToNul(data));
    } else if (frame.DataKind == "R") {
        if (data.size() >= 8) {
            const int major = byteAt(data, 0) + 256 * byteAt(data, 1);
            const int minor = byteAt(data, 4) + 256 * byteAt(data, 5);
            listener.versionReceived(std::to_string(major) + "." + std::to_string(minor));
        }
    } else if (frame.DataKind == "X") {
        if (!data.empty() && data.back() == '\0') {
            AddMonitorLine("Callsign " + frame.CallFrom + " refused by the AGW engine");
            log.HandleError(Failure(Failure::ProtocolError,
                                    "The AGW engine refused to register the callsign " + frame.CallFrom));
        }
    }
}

void AGW_Code::decodeRawFrame()
{
    const std::string raw = std::move(frame.Data);
    frame.Via.clear();
    std::string field;
    int address = 1;
    size_t at = 1; // byte 0 is the port/command byte
    while (at < raw.size()) {
        const unsigned char b = byteAt(raw, at++);
        field += static_cast<char>((b & 0xFE) >> 1);
        if (field.size() == 7) {
            const auto s = static_cast<unsigned char>(field.back());
            field.pop_back();
            std::string call = trimBlanks(field);
            if ((s & 0x0F) != 0)
                call += "-" + std::to_string(s & 0x0F);
            if (address == 1) {
                frame.CallTo = call;
            } else if (address == 2) {
                frame.CallFrom = call;
            } else {
                if ((s & 0x40) != 0)
                    call += "*";
                frame.Via += call + ",";
            }
            ++address;
            field.clear();
        }
        if ((b & LastFieldBit) != 0)
            break;
    }
    if (!frame.Via.empty())
        frame.Via.pop_back();

    const unsigned char control = at < raw.size() ? byteAt(raw, at) : 0;
    if ((control & 0x01) == 0)
        frame.DataKind = "I";
    else
        frame.DataKind = (control & 0x03) == 0x01 ? "S" : "U";
    frame.PID = at + 1 < raw.size() ? raw.substr(at + 1, 1) : std::string();
    frame.Data = at + 2 < raw.size() ? raw.substr(at + 2) : std::string();
}

void AGW_Code::traceShort()
{
    if (!MonitorOn)
        return; // every frame passes here: build no lines nobody reads
    const std::string separator(100, '-');
    AddMonitorLine(separator);
    AddMonitorLine("Decoded  Port{" + std::to_string(frame.Port) + "} Frame[" + frame.DataKind + "] <" +
                   frame.CallFrom + "> <" + frame.CallTo + "> {NO DATA}");
    AddMonitorLine(separator);
}

void AGW_Code::traceLong()
{
    if (!MonitorOn)
        return;
    const std::string separator(100, '-');
    AddMonitorLine(separator);
    AddMonitorLine("DecodedF Port{" + std::to_string(frame.Port) + "} Frame[" + frame.DataKind + "] <" +
                   frame.CallFrom + "> <" + frame.CallTo + "> Len=(" + std::to_string(frame.DataLen) +
                   ") Via : " + frame.Via);
    AddMonitorLine("Data: " + frame.Data);
    AddMonitorLine(separator);
}

void AGW_Code::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                           const std::string& Data, int Port, const std::string& FrameKind)
{
    if (To.empty() || From.empty() || FrameKind.empty())
        return;

    std::string bytes;
    try {
        if (Port < 1 || Port > MaxPort)
            throw Failure(Failure::InvalidCall,
                          "Frame not sent: port " + std::to_string(Port) + " is outside 1 to 256");
        std::string addresses = encodeAddress(To, 0) + encodeAddress(From, 0) + encodeVia(Via);
        addresses.back() = static_cast<char>(addresses.back() | LastFieldBit);
        const std::string data = std::string(1, '\0') + addresses + "\x03\xF0" + Data;
        if (data.size() > MaxDataLen)
            throw Failure(Failure::Overflow, "Frame not sent: " + std::to_string(data.size()) +
                                                 " data bytes, more than 65535");

        std::string header = emptyHeader('K');
        header[0] = static_cast<char>(Port - 1);
        writeCall(header, CallFromOffset, From);
        writeCall(header, CallToOffset, To);
        writeDataLen(header, static_cast<uint32_t>(data.size()));
        bytes = header + data;
    } catch (const Failure& refused) {
        log.HandleError(refused);
        return;
    }
    link.send(bytes);
}

void AGW_Code::sendRequest(char kind, const std::string& callFrom)
{
    std::string header = emptyHeader(kind);
    writeCall(header, CallFromOffset, callFrom);
    link.send(header);
}

bool AGW_Code::bRegisterCallsign(const std::string& Callsign)
{
    sendRequest('X', Callsign);
    return true;
}

void AGW_Code::UnregisterCallsign(const std::string& Callsign)
{
    sendRequest('x', Callsign);
}

void AGW_Code::EnableRawFrames()
{
    sendRequest('k');
}

void AGW_Code::requestVersion()
{
    sendRequest('R');
}

void AGW_Code::requestPortInfo()
{
    sendRequest('G');
}

void AGW_Code::AddMonitorLine(const std::string& Text)
{
    if (MonitorOn && monitorLines)
        monitorLines(Text);
}

} // namespace kestrin
