// SPDX-License-Identifier: GPL-3.0-or-later
#include "igate/AprsIsCode.h"

#include <algorithm>
#include <cctype>

namespace kestrin::igate {

// Turns APRS-IS lines into values and back, keeping no state: the login line with its code goes
// out, the server's login answer and its packet lines come in. A line that does not fit its form
// gives nullopt. The fields of a parsed packet are views into the line passed in, so they last no
// longer than its text.
int passcode(std::string_view callsign)
{
    callsign = callsign.substr(0, callsign.find('-'));
    unsigned hash = 0x73e2;
    for (std::size_t i = 0; i < callsign.size(); i += 2) {
        // The first character of a pair goes into the high byte, the second into the low one.
        // N0CALL takes 0x73e2 through 0x3dd2 and 0x7e93 to 0x32df, which is 13023; N0CALL-10 gives
        // the same.
        hash ^= static_cast<unsigned>(std::toupper(static_cast<unsigned char>(callsign[i]))) << 8;
        if (i + 1 < callsign.size())
            hash ^= static_cast<unsigned>(std::toupper(static_cast<unsigned char>(callsign[i + 1])));
    }
    return static_cast<int>(hash & 0x7fff);
}

std::string loginLine(const std::string& call, const std::string& code, const std::string& version,
                      const std::string& filter)
{
    std::string line = "user " + call + " pass " + code + " vers Kestrin " + version;
    if (!filter.empty())
        line += " filter " + filter;
    return line;
}

std::optional<LogResp> parseLogResp(std::string_view line)
{
    constexpr std::string_view head = "# logresp ";
    if (!line.starts_with(head))
        return std::nullopt;
    line.remove_prefix(head.size());
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(blank + 1);
    if (line.starts_with("verified"))
        return LogResp::Verified;
    if (line.starts_with("unverified"))
        return LogResp::Unverified;
    return std::nullopt;
}

std::optional<IsPacket> parseIsLine(std::string_view line)
{
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    const std::size_t colon = line.find(':');
    const std::size_t gt = line.find('>');
    // A '>' after the first colon belongs to the info and makes no header; one at the very start
    // leaves no source.
    if (colon == std::string_view::npos || gt == std::string_view::npos || gt == 0 || gt > colon)
        return std::nullopt;
    const std::string_view header = line.substr(0, colon);
    // Calls and path hold no blank and no control byte: a CR or LF here would
    // split the line that carries the packet on.
    if (std::any_of(header.begin(), header.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; }))
        return std::nullopt;
    const std::size_t comma = header.find(',', gt);
    IsPacket packet;
    packet.From = header.substr(0, gt);
    // In N0CALL>APRS,WIDE1-1:hi the '>' is at 6 and the comma at 11, so To is 11 - 6 - 1 = 4
    // characters long.
    packet.To = header.substr(gt + 1, comma == std::string_view::npos ? std::string_view::npos : comma - gt - 1);
    packet.Via = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    packet.Data = line.substr(colon + 1);
    if (packet.To.empty())
        return std::nullopt;
    return packet;
}

} // namespace kestrin::igate
