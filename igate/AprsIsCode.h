// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrin::igate {

// The APRS-IS passcode of a callsign: the network's hash of the call without its SSID.
int passcode(std::string_view callsign);

// "user CALL pass CODE vers Kestrin VERSION[ filter FILTER]", without its CR LF.
std::string loginLine(const std::string& call, const std::string& code, const std::string& version,
                      const std::string& filter);

// The server's answer to the login, "# logresp CALL verified, server T2XX".
enum class LogResp { Verified, Unverified };
std::optional<LogResp> parseLogResp(std::string_view line);

// A packet line from APRS-IS, "SRC>DST,PATH:info", its texts as bytes.
struct IsPacket {
    std::string_view From, To, Via, Data;
};
// Empty for a server comment ("#"), and for a line that is no packet: one
// without "SRC>DST" before its first colon, or with a blank or control byte there.
std::optional<IsPacket> parseIsLine(std::string_view line);

// Splits a byte stream into lines at LF, a CR before it dropped. A line longer
// than the limit is no APRS-IS line: it is dropped up to its end.
class LineSplitter {
public:
    static constexpr std::size_t MaxLine = 4096;
    template <class Each>
    void feed(std::string_view bytes, Each each)
    {
        for (const char c : bytes) {
            if (c != '\n') {
                if (pending.size() < MaxLine)
                    pending += c;
                else
                    overlong = true;
                continue;
            }
            if (!pending.empty() && pending.back() == '\r')
                pending.pop_back();
            if (!overlong)
                each(std::string_view(pending));
            pending.clear();
            overlong = false;
        }
    }
    void reset()
    {
        pending.clear();
        overlong = false;
    }

private:
    std::string pending;
    bool overlong = false;
};

} // namespace kestrin::igate
