// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "ax25/Ax25.h"
#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// The input cut at every NUL byte (pieces may be empty).
inline std::vector<std::string> pieces(const uint8_t* bytes, size_t size, size_t atMost)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0 && parts.size() < atMost)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(bytes[i]);
    }
    return parts;
}

// A stream input read as a socket hands it over, in cuts. The first byte holds the
// flags (bits 0-2: the number of cuts; the others are the caller's), then come two
// bytes for each cut's length, then the stream; the last read takes what is left.
// read(piece, cut) is called for every read, cut counting from 0.
template <class Read>
void readInCuts(const std::string& input, Read read)
{
    const unsigned flags = static_cast<unsigned char>(input[0]);
    const size_t cuts = flags & 0x07;
    const size_t streamStart = std::min(input.size(), 1 + 2 * cuts);
    const std::string_view stream = std::string_view(input).substr(streamStart);
    size_t at = 0;
    for (size_t cut = 0; cut <= cuts; ++cut) {
        size_t length = stream.size() - at;
        if (cut < cuts && 2 + 2 * cut < streamStart) {
            const size_t chosen = static_cast<unsigned char>(input[1 + 2 * cut]) |
                                  static_cast<size_t>(static_cast<unsigned char>(input[2 + 2 * cut])) << 8;
            length = chosen % (length + 1);
        }
        read(stream.substr(at, length), cut);
        at += length;
    }
}

class CountingListener final : public AgwListener {
public:
    int decoded = 0;
    void AGWDecodedPacket(const std::string&, const std::string&, const std::string&, const std::string&, int,
                          const std::string&, int, const std::string&) override
    {
        ++decoded;
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

class NullLink final : public ByteLink {
public:
    void send(const std::string&) override {}
};

// Everything the codec sends must be one whole frame that decodes back as one.
class CheckingLink final : public ByteLink {
public:
    CheckingLink(ErrorLog& log, const char* target) : log(log), target(target) {}

    void send(const std::string& bytes) override
    {
        ++sent;
        if (bytes.size() < 36)
            fail(target, "sent frame shorter than its header");
        uint32_t dataLen = 0;
        for (int i = 0; i < 4; ++i)
            dataLen |= uint32_t(static_cast<unsigned char>(bytes[28 + i])) << (8 * i);
        if (dataLen > 65535 || dataLen != bytes.size() - 36)
            fail(target, "sent DataLen does not match the data");
        if (bytes[4] != 'K')
            return;
        NullLink none;
        CountingListener listener;
        AGW_Code decoder(log, none, listener);
        decoder.ReceiveData(bytes);
        if (listener.decoded != 1)
            fail(target, "sent raw frame does not decode back as one frame");
    }

    int sent = 0;

private:
    ErrorLog& log;
    const char* target;
};

// Between the handler and the codec: a repeat leaving at once carries the info
// field as heard, and only an APRS frame is repeated.
class RepeatCheck final : public FrameSender {
public:
    RepeatCheck(FrameSender& out, const char* target) : out(out), target(target) {}

    void watch(FrameHandler& handler)
    {
        QObject::connect(&handler, &FrameHandler::reported, [this](const FrameReport& r) {
            if (r.command || r.isHeldRepeat() || !r.repeated)
                return;
            if (!ax25::isAprs(frameType, pid))
                fail(target, "a frame that is not APRS was repeated");
            if (sends > sendsBefore && lastData != data)
                fail(target, "a repeat does not carry the info field as heard");
        });
    }

    // Before the frame goes to the handler.
    void heard(const std::string& Data, const std::string& FrameType, const std::string& PID)
    {
        data = Data;
        frameType = FrameType;
        pid = PID;
        sendsBefore = sends;
    }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via, const std::string& Data,
                     int Port, const std::string& FrameKind) override
    {
        ++sends;
        lastData = Data;
        out.SendUIFrame(From, To, Via, Data, Port, FrameKind);
    }

private:
    FrameSender& out;
    const char* target;
    std::string data, frameType, pid, lastData;
    uint64_t sends = 0, sendsBefore = 0;
};

// A station that repeats, answers and obeys: every path of the handler is open.
inline void configure(Context& ctx)
{
    DigiSettings& s = ctx.settings;
    s.Enabled = true;
    s.EnableWide = true;
    s.EnableTrace = true;
    s.Callsign = "N0CALL";
    s.Alias = "RELAY";
    s.SubAlias = "KDIGI";
    s.Dupe = 9;
    s.Log = false;
    s.Buffer = 20;
    s.DigiTxPath = "WIDE2-2";
    s.Latitude = "51.30.00N";
    s.Longitude = "000.10.00W";
    s.RemoteCommandFrom = {"AB1CD"};
    ctx.portEnabled.fill(true);
    ctx.rules[0] = "+*";
}

} // namespace kestrin::fuzz
