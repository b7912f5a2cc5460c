// SPDX-License-Identifier: GPL-3.0-or-later
// The AGWPE TCP/IP socket interface: a 36-byte header, then the data the header counts.
#include "agw/AGW_Code.h"

#include "ax25/Ax25.h"
#include "base/Text.h"
#include "errors/EnhancedErrors_Module.h"

#include <algorithm>

namespace kestrin {

namespace {

// Turns an AGWPE byte stream into listener calls and monitor lines, and builds the frames sent to
// the engine. Arriving bytes join StreamBuffer; takeFrame moves one header and its data at a time
// into the shared `frame`, and dispatch interprets that by its kind letter, unpacking K frames
// through the AX.25 decoder first. Since a frame may arrive in pieces, `consumed`, AwaitingData
// and `frame` carry the position between arrivals, and resetIntake must clear them before a new
// connection's bytes come in. Sending keeps no such state: a zeroed header is filled in and goes
// to the link together with its data.
constexpr size_t HeaderSize = 36;
constexpr size_t CallFieldSize = 10;
constexpr size_t CallFromOffset = 8;
constexpr size_t CallToOffset = 18;
constexpr size_t DataLenOffset = 28;
constexpr uint32_t MaxDataLen = 65535;
constexpr int MaxPort = 256; // header byte 0 holds port - 1

unsigned char byteAt(std::string_view bytes, size_t index)
{
    // char may be signed: 0xFF would then read as -1 and spoil the sums built from these bytes.
    return static_cast<unsigned char>(bytes[index]);
}

std::string textUpToNul(std::string_view bytes)
{
    // A field filled to its last byte has no NUL; find then gives npos and substr takes the whole
    // field.
    return std::string(bytes.substr(0, bytes.find('\0')));
}

void writeCall(std::string& header, size_t offset, const std::string& call)
{
    // A longer text would overrun into the next header field.
    const size_t length = std::min(call.size(), CallFieldSize);
    // As many bytes go in as come out, so the header keeps its 36 bytes, and a shorter call leaves
    // the NULs behind it in place.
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
    // Least significant byte first: 300 (0x012C) is written as 2C 01 00 00.
    for (size_t i = 0; i < 4; ++i)
        header[DataLenOffset + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

} // namespace

AGW_Code::AGW_Code(ErrorLog& log, ByteLink& link, AgwListener& listener) : log(log), link(link), listener(listener) {}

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
    // The count goes too, so whoever reports it must read it before the reset.
    undecodableFrames = 0;
    StreamBuffer.clear();
    consumed = 0;
    // Left true, this would make the next connection's first header pass for the data of the old
    // frame.
    AwaitingData = false;
    frame = AgwFrame{};
}

// Takes one frame from the stream and handles it; false when none is complete.
bool AGW_Code::takeFrame()
{
    // With AwaitingData set, the header was taken on an earlier arrival and `frame` still holds
    // it. If 12 of 20 data bytes come with the header, the first call stops at the second size
    // check with 36 bytes consumed, and the next arrival resumes there.
    if (!AwaitingData) {
        // `consumed` never passes the buffer's size, so this unsigned difference cannot wrap.
        if (StreamBuffer.size() - consumed < HeaderSize)
            return false;
        const std::string_view header = std::string_view(StreamBuffer).substr(consumed, HeaderSize);
        consumed += HeaderSize;
        // A frame without data must not be dispatched with the previous frame's data.
        frame.Data.clear();
        readHeader(header);
        // Tested before any waiting: a length read from misplaced bytes could otherwise keep the
        // intake collecting up to 4 GiB. 65535 itself passes.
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
            // Traced before dispatch, so the line shows the calls as received, not yet in
            // capitals.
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
    // Position and flag are settled before dispatch, so a frame whose handling throws is not taken
    // a second time.
    consumed += frame.DataLen;
    AwaitingData = false;
    dispatch();
    traceLong();
    return true;
}

void AGW_Code::readHeader(std::string_view header)
{
    // The wire counts ports from zero: byte 0 is port 1, byte 255 is port 256.
    frame.Port = byteAt(header, 0) + 1;
    frame.DataKind = std::string(1, header[4]);
    frame.PID = std::string(1, header[6]);
    frame.CallFrom = textUpToNul(header.substr(CallFromOffset, CallFieldSize));
    frame.CallTo = textUpToNul(header.substr(CallToOffset, CallFieldSize));
    frame.DataLen = 0;
    // No header carries these two; uncleared, they would keep the values of an earlier raw frame.
    frame.Via.clear();
    frame.Refused.clear();
    for (size_t i = 0; i < 4; ++i)
        frame.DataLen |= uint32_t(byteAt(header, DataLenOffset + i)) << (8 * i);
}

void AGW_Code::dispatch()
{
    frame.CallTo = asciiUpper(frame.CallTo);
    frame.CallFrom = asciiUpper(frame.CallFrom);
    const std::string& data = frame.Data;
    dropped = false;
    if (frame.DataKind == "K") {
        if (!decodeRawFrame()) {
            dropped = true;
            ++undecodableFrames;
            AddMonitorLine("AGW: 1 dropped, a frame on port " + std::to_string(frame.Port) +
                           " that does not decode: " + frame.Refused);
            return;
        }
        // decodeRawFrame has replaced DataKind, so the listener sees "I", "S" or "U" here. The
        // length passed is still the header's DataLen, which also counts the port byte, addresses
        // and control byte.
        listener.AGWDecodedPacket(frame.CallFrom, frame.CallTo, frame.Via, frame.Data, static_cast<int>(frame.DataLen),
                                  frame.DataKind, frame.Port, frame.PID);
    } else if (frame.DataKind == "G") {
        listener.portInfoReceived(textUpToNul(data));
    } else if (frame.DataKind == "R") {
        // Two little-endian numbers, at bytes 0 and 4: D5 07 gives 213 + 256 * 7 = 2005 and 7F 00
        // gives 127, so the text is "2005.127". A shorter answer is ignored.
        if (data.size() >= 8) {
            const int major = byteAt(data, 0) + 256 * byteAt(data, 1);
            const int minor = byteAt(data, 4) + 256 * byteAt(data, 5);
            listener.versionReceived(std::to_string(major) + "." + std::to_string(minor));
        }
    } else if (frame.DataKind == "X") {
        // Only a zero in the last data byte is a refusal; anything else passes without a message.
        if (!data.empty() && data.back() == '\0') {
            AddMonitorLine("Callsign " + frame.CallFrom + " refused by the AGW engine");
            log.HandleError(Failure(Failure::ProtocolError,
                                    "The AGW engine refused to register the callsign " + frame.CallFrom));
        }
    }
}

bool AGW_Code::decodeRawFrame()
{
    // Byte 0 is the port/command byte; AX.25 follows.
    const std::string_view raw(frame.Data);
    // substr(1) on an empty view would throw; the decoder refuses empty input by itself.
    ax25::Frame decoded = ax25::decodeFrame(raw.empty() ? raw : raw.substr(1));
    if (!decoded.Refused.empty()) {
        frame.Refused = std::move(decoded.Refused);
        return false;
    }
    frame.CallTo = decoded.To;
    frame.CallFrom = decoded.From;
    frame.Via = decoded.Via;
    frame.DataKind = decoded.Kind;
    frame.PID = decoded.PID;
    // Replaced only after the last use of `raw`, which views this string.
    frame.Data = std::move(decoded.Info);
    return true;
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
    // Runs after dispatch, so a K frame is traced with its decoded kind, calls and path.
    if (!MonitorOn || dropped)
        return;
    traceReceivedFrame(*this, frame.Port, frame.DataKind, frame.CallFrom, frame.CallTo,
                       static_cast<int>(frame.DataLen), frame.Via, frame.Data);
}

void AGW_Code::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                           const std::string& Data, int Port, const std::string& FrameKind)
{
    // FrameKind is only tested for being empty: what goes out is a K frame in every case.
    if (To.empty() || From.empty() || FrameKind.empty())
        return;

    std::string bytes;
    // Whatever can refuse the frame happens inside this block, so a refused frame is logged and
    // none of its bytes reach the link. A failure in link.send is outside it and goes to the
    // caller.
    try {
        if (Port < 1 || Port > MaxPort)
            throw Failure(Failure::InvalidCall,
                          "Frame not sent: port " + std::to_string(Port) + " is outside 1 to 256");
        // The leading zero is the port/command byte that decodeRawFrame skips on the way in; it
        // counts towards the 65535 limit. The port itself travels in the header.
        const std::string data = std::string(1, '\0') + ax25::encodeUiFrame(From, To, Via, Data);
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
    // The result says only that the request was handed to the link; a refusal comes later as an
    // "X" frame, which dispatch reports.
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
    // Calling an empty std::function would throw, so both conditions are needed.
    if (MonitorOn && monitorLines)
        monitorLines(Text);
}

} // namespace kestrin
