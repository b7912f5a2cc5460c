// SPDX-License-Identifier: GPL-3.0-or-later
#include "igate/UpGate.h"

#include "igate/AprsIsCode.h"

#include <algorithm>

namespace kestrin::igate {

namespace {

// A path element without its has-been-repeated mark.
std::string_view bare(std::string_view element)
{
    if (element.ends_with('*'))
        element.remove_suffix(1);
    return element;
}

// Hands over the elements from left to right until the callback returns true. An empty path gives
// no call, and neither does the nothing after a trailing comma.
template <class Each>
void forEachElement(std::string_view via, Each each)
{
    while (!via.empty()) {
        const size_t comma = via.find(',');
        if (each(via.substr(0, comma)))
            return;
        if (comma == std::string_view::npos)
            return;
        via.remove_prefix(comma + 1);
    }
}

bool isOwn(std::string_view call, const std::vector<std::string>& own)
{
    // The whole call must match, SSID and letter case included.
    return std::find(own.begin(), own.end(), call) != own.end();
}

// An own call marked as repeated: this station sent the frame and hears it back.
bool repeatedByUs(std::string_view via, const std::vector<std::string>& own)
{
    bool found = false;
    forEachElement(via, [&](std::string_view element) {
        // Each element overwrites the last result; returning it stops the walk at the first hit,
        // so a later element cannot undo it.
        found = element.ends_with('*') && isOwn(bare(element), own);
        return found;
    });
    return found;
}

UpVerdict refused(std::string why)
{
    return {{}, std::move(why)};
}

} // namespace

std::string_view forbiddingElement(std::string_view via, const std::vector<std::string_view>& words)
{
    std::string_view found;
    forEachElement(via, [&](std::string_view element) {
        const std::string_view call = bare(element);
        // The mark is taken off first, so TCPIP* matches TCPIP, and the word returned is without
        // it.
        if (std::find(words.begin(), words.end(), call) != words.end())
            found = call;
        return !found.empty();
    });
    return found;
}

UpVerdict gateUp(const HeardFrame& heard, const UpSettings& settings)
{
    static const std::vector<std::string_view> noGate{"TCPIP", "TCPXX", "NOGATE", "RFONLY"};
    HeardFrame frame = heard;
    // Each round judges one layer and then unwraps it, so the inner packet meets the same checks.
    // For "}N0CALL>APRS,TCPIP*:hi" the first round may pass, and the second refuses for TCPIP in
    // the inner packet's path. The data gets shorter with each layer, so the loop ends.
    for (bool inner = false;; inner = true) {
        const std::string_view forbidden = forbiddingElement(frame.Via, noGate);
        if (!forbidden.empty())
            return refused(std::string(forbidden) + (inner ? " in the inner packet's path" : " in the path"));
        if (isOwn(frame.From, settings.ownCalls))
            return refused(inner ? "the inner packet is from this station" : "from this station");
        if (repeatedByUs(frame.Via, settings.ownCalls))
            return refused("sent by this station");
        if (frame.Data.empty())
            return refused("empty info");
        if (frame.Data.front() != '}')
            break;
        const std::optional<IsPacket> packet = parseIsLine(frame.Data.substr(1));
        if (!packet)
            return refused("a third-party packet that cannot be read");
        // The new views still point into the caller's bytes, not into packet, and so outlive it.
        frame = {packet->From, packet->To, packet->Via, packet->Data};
    }
    // One packet must stay one line. Data that starts with a CR or LF got past the check in the
    // loop and is empty only after this cut, hence the second check.
    const std::string_view info = frame.Data.substr(0, frame.Data.find_first_of("\r\n"));
    if (info.empty())
        return refused("empty info");
    if (info.front() == '?')
        return refused("a generic query");
    if (settings.filter && !settings.filter->empty()) {
        const FilterVerdict verdict =
            settings.filter->match({frame.From, frame.To, frame.Via, frame.Data}, settings.places, true);
        if (!verdict.passed)
            return refused("left out by RfToIsFilter: " + verdict.why);
    }
    std::string line;
    // The 8 covers the '>', the comma before the path, the five characters of ",qAR," and the
    // colon.
    line.reserve(frame.From.size() + frame.To.size() + frame.Via.size() + info.size() + settings.igateCall.size() + 8);
    line.append(frame.From).append(">").append(frame.To);
    if (!frame.Via.empty())
        line.append(",").append(frame.Via);
    // From N0CALL>APRS,WIDE1-1 with the info hi, a transmitting N1CALL makes
    // N0CALL>APRS,WIDE1-1,qAR,N1CALL:hi. For a third-party frame these are the inner packet's
    // fields; the outer header is gone.
    line.append(settings.transmits ? ",qAR," : ",qAO,").append(settings.igateCall).append(":").append(info);
    return {std::move(line), {}};
}

} // namespace kestrin::igate
