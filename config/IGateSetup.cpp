// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IGateSetup.h"

#include "config/SettingsTable.h"
#include "engine/PacketFilter.h"

#include <charconv>
#include <string_view>

namespace kestrin {

namespace {

// Turns the stored IGate settings into the texts of the dialog's tab, and those texts back into
// settings. igateEntriesOf fills the tab. checkIGate takes the fields in a fixed order and answers
// with the first one it refuses; it gathers the values in locals and assigns them to the settings
// after the last check. The small parsers here accept a number or a server list only as a whole,
// and blanks count as errors unless trimmed first.
std::optional<long> wholeNumber(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12a" would pass as 12 without the
    // comparison of end. A number too large for long fails through error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes off spaces only; a tab stays and makes a number unreadable.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// "host:port,host:port": every entry a host and a TCP port.
bool serversRead(std::string_view servers)
{
    while (true) {
        const std::size_t comma = servers.find(',');
        // Without a comma the count is npos, and substr then gives all that is left.
        const std::string_view server = trimmed(servers.substr(0, comma));
        // The last colon parts host from port, so "::1:14580" reads as host "::1" and port 14580.
        const std::size_t colon = server.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        const std::optional<long> port = wholeNumber(server.substr(colon + 1));
        // The entry is already trimmed, so a space found here lies inside it, as in "my
        // host:14580".
        if (!port || *port < 1 || *port > 65535 || server.find(' ') != std::string_view::npos)
            return false;
        if (comma == std::string_view::npos)
            return true;
        // After a trailing comma, as in "a:1,", an empty entry is left; it has no colon and the
        // whole list is refused.
        servers.remove_prefix(comma + 1);
    }
}

} // namespace

IGateEntries igateEntriesOf(const DigiSettings& s)
{
    // The values go in by position, in the order IGateEntries declares its members. Two texts
    // exchanged here would still compile and show up in each other's fields.
    return {s.IGateServers,
            s.IGatePasscode,
            s.IGateFilter,
            s.IGateCallsign,
            s.IGateTx,
            std::to_string(s.IGateHeardMinutes),
            std::to_string(s.IGateMaxHopsTo),
            s.IGateTxLimit,
            s.IGateTxPath,
            std::to_string(s.IGateStatusMinutes),
            s.IGateDigiWhenIsDown,
            s.RfToIsFilter,
            s.IsToRfFilter};
}

std::optional<IGateProblem> checkIGate(const IGateEntries& e, DigiSettings& a)
{
    const std::string servers(trimmed(e.servers));
    // An empty list is accepted and stored as empty.
    if (!servers.empty() && !serversRead(servers))
        return IGateProblem{"IGate servers: write each as host:port, with a port of 1 to 65535, and a comma between "
                            "them, for example rotate.aprs2.net:14580",
                            "txtIGateServers"};
    const std::string passcode(trimmed(e.passcode));
    if (!passcode.empty() && (!wholeNumber(passcode) || *wholeNumber(passcode) < -1 || *wholeNumber(passcode) > 32767))
        return IGateProblem{"IGate passcode: a number of 0 to 32767, or -1 to only receive; leave it empty to have it "
                            "computed from the callsign",
                            "txtIGatePasscode"};
    struct Number {
        const std::string& text;
        const SettingKey& row;
        int16_t& member;
    };
    // The numbers wait here until every check has passed, since a later field may still be
    // refused.
    int16_t heard = 0, hops = 0, status = 0;
    for (const Number& n : {Number{e.heardMinutes, settingKey("HeardMinutes"), heard},
                            Number{e.maxHopsTo, settingKey("MaxHopsTo"), hops},
                            Number{e.statusMinutes, settingKey("StatusMinutes"), status}}) {
        // std::get throws if the row's field is of another kind, so each key listed above must be
        // a SettingNumber in the table.
        const NumberRange range = std::get<SettingNumber>(n.row.field).range;
        const std::optional<long> value = wholeNumber(trimmed(n.text));
        if (!value || *value < range.low || *value > range.high)
            return IGateProblem{std::string(n.row.key) + ": a number of " + std::to_string(range.low) + " to " +
                                    std::to_string(range.high),
                                n.row.dialog.objectName};
        // The cast keeps the value only while the table's range for the key fits int16_t.
        n.member = static_cast<int16_t>(*value);
    }
    const std::string_view limit = trimmed(e.txLimit);
    const std::size_t slash = limit.find('/');
    const auto perMinute = wholeNumber(limit.substr(0, slash));
    // Without a slash the second number is missing, so "6" alone is refused, as are "10/6" and "6
    // / 10", whose inner blanks aren't trimmed. "0/0" passes.
    const auto perFive = slash == std::string_view::npos ? std::nullopt : wholeNumber(limit.substr(slash + 1));
    if (!perMinute || !perFive || *perMinute < 0 || *perFive < *perMinute || *perFive > 1000)
        return IGateProblem{"TxLimit: frames per minute and per 5 minutes, such as 6/10; the second no smaller than "
                            "the first",
                            "txtTxLimit"};
    std::string filters[2] = {std::string(trimmed(e.rfToIsFilter)), std::string(trimmed(e.isToRfFilter))};
    const SettingKey* const filterRows[2] = {&settingKey("RfToIsFilter"), &settingKey("IsToRfFilter")};
    // The filter is parsed trimmed but the dialog shows it as typed, so the number of blanks
    // before it is added to the error's column: with two leading spaces, column 1 becomes 3.
    for (int i = 0; i < 2; ++i)
        if (const auto parsed = PacketFilter::parse(filters[i]); const auto* error = std::get_if<FilterError>(&parsed))
            return IGateProblem{std::string(filterRows[i]->key) + ": " + error->text(),
                                filterRows[i]->dialog.objectName,
                                error->column + (i == 0 ? e.rfToIsFilter : e.isToRfFilter).find(filters[i])};
    a.IGateServers = servers;
    a.IGatePasscode = passcode;
    a.IGateFilter = std::string(trimmed(e.filter));
    a.IGateCallsign = std::string(trimmed(e.callsign));
    a.IGateTx = e.tx;
    a.IGateHeardMinutes = heard;
    a.IGateMaxHopsTo = hops;
    a.IGateTxLimit = std::string(limit);
    a.IGateTxPath = std::string(trimmed(e.txPath));
    a.IGateStatusMinutes = status;
    a.IGateDigiWhenIsDown = e.digiWhenIsDown;
    a.RfToIsFilter = filters[0];
    a.IsToRfFilter = filters[1];
    return std::nullopt;
}

} // namespace kestrin
