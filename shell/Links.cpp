// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Links.h"

#include "config/SettingsStore.h"
#include "config/SettingsTable.h"
#include "transport/Interfaces.h"

#include <algorithm>
#include <cstdint>

namespace kestrin {

// Joins link 0 and the further links into one transport. A frame received on a further link has
// its port shifted up into that link's block, and SendUIFrame shifts it down again for the engine.
// start() makes the further links once; stop() marks each link as waiting, and linkStopped clears
// the marks until the last one lets stopped out. In links, entry n - 1 is link n and may be null,
// while waiting has link 0 at index 0.
std::string engineText(const DigiSettings& s)
{
    if (s.Interface == interfaces::KissSerial)
        return "the KISS TNC on " + s.SerialDevice + " at " + s.SerialBaud + " baud";
    return (interfaces::isKiss(s.Interface) ? "the KISS TNC at " : "") + s.IPAddress + ":" + s.IPPort;
}

std::vector<LinkRow> linkRows(const DigiSettings& settings)
{
    // With P for PortsPerLink, block(0) reads 1 to P and block(1) reads P + 1 to 2P.
    const auto block = [](size_t n) {
        return std::to_string(n * PortsPerLink + 1) + " to " + std::to_string((n + 1) * PortsPerLink);
    };
    // Alone, link 0 has no upper bound on its ports, just as the constructor's frame handler drops
    // none then.
    std::vector<LinkRow> rows{{"0", settings.Interface, engineText(settings),
                               settings.Links.empty() ? std::string("1 and up") : block(0)}};
    for (size_t n = 0; n < settings.Links.size(); ++n) {
        const DigiSettings& link = settings.Links[n];
        // A skipped number gets no row, but n still counts it, so the links after it keep their
        // numbers and blocks.
        if (!link.Interface.empty())
            rows.push_back({std::to_string(n + 1), link.Interface, engineText(link), block(n + 1)});
    }
    return rows;
}

struct Links::Further {
    // Held here for the run: the connection reads its engine keys from it.
    Further(DigiSettings merged, const KindsFor& kindsFor, UserMessages& target, int n)
        : settings(std::move(merged)), messages(target, n), link(settings, kindsFor(settings, messages))
    {
    }
    // The order of these members matters: link is built from settings and messages, so both must
    // be declared before it.
    const DigiSettings settings;
    LinkMessages messages;
    EngineLink link;
    // Frames dropped for a port outside the block; unheard() counts them and linkStopped reports
    // the total.
    uint64_t unheard = 0;
};

// The parameter kindsFor has been moved from by the time first is built, hence this->kindsFor.
// firstMessages must likewise be declared before first, which is given it here.
Links::Links(const DigiSettings& settings, KindsFor kindsFor, UserMessages& messages)
    : settings(settings), kindsFor(std::move(kindsFor)), messages(messages), firstMessages(messages, 0),
      first(settings, this->kindsFor(settings, firstMessages))
{
    connect(&first, &Transport::attempting, this, &Transport::attempting);
    connect(&first, &Transport::opened, this, &Transport::opened);
    // Connected ahead of the relay below, so link 0's outage message is withdrawn before listeners
    // hear ready.
    connect(&first, &Transport::ready, this, [this] { this->messages.linkBack(0); });
    connect(&first, &Transport::ready, this, &Transport::ready);
    connect(&first, &Transport::frameReceived, this, [this](const ReceivedFrame& frame) {
        // Beside further links, link 0's ports past its block would take link 1's numbers.
        if (!this->settings.Links.empty() && frame.Port > PortsPerLink) {
            unheard(0, firstUnheard, frame.Port);
            return;
        }
        emit frameReceived(frame);
    });
    connect(&first, &Transport::traceLine, this, &Transport::traceLine);
    connect(&first, &Transport::attemptFailed, this, &Transport::attemptFailed);
    connect(&first, &Transport::lost, this, &Transport::lost);
    // Not relayed directly: the station has stopped only when the further links have too.
    connect(&first, &Transport::stopped, this, [this](qint64 unsent) { linkStopped(0, unsent); });
}

Links::~Links() = default;

void Links::makeFurther()
{
    made = true;
    for (const DigiSettings& stored : settings.Links) {
        const int n = static_cast<int>(links.size()) + 1;
        if (stored.Interface.empty()) { // a number the file left out
            // The null entry holds the place, so that an index in links still gives the link
            // number.
            links.push_back(nullptr);
            continue;
        }
        // Each Further is on the heap, so the references captured below stay valid when links
        // grows.
        auto& further =
            *links.emplace_back(std::make_unique<Further>(settingsOfLink(settings, stored), kindsFor, messages, n));
        EngineLink& link = further.link;
        const std::string name = "Link " + std::to_string(n) + ": ";
        // Tracing may have been switched on before this link existed; setTracing reaches only
        // links already made.
        link.setTracing(first.tracing());
        connect(&link, &Transport::attempting, this,
                [this, n, name, &further] { emit linkChanged(n, name + "Connecting to " + engineText(further.settings)); });
        connect(&link, &Transport::opened, this,
                [this, n, name, &link] { emit linkChanged(n, name + link.connectedText()); });
        connect(&link, &Transport::ready, this, [this, n, name, &link](const EngineReport& report) {
            messages.linkBack(n);
            emit linkChanged(n, name + link.connectedText() + ", " +
                                    (report.version ? "AGW Version " + *report.version : report.engine));
            emit linkUp(n, true);
        });
        connect(&link, &Transport::lost, this, [this, n, name](const std::string& reason) {
            emit linkChanged(n, name + reason);
            emit linkUp(n, false);
        });
        connect(&link, &Transport::frameReceived, this, [this, n, &further](ReceivedFrame frame) {
            // Beyond its block a port would take the next link's numbers: it is not heard.
            if (frame.Port < 1 || frame.Port > PortsPerLink) {
                unheard(n, further.unheard, frame.Port);
                return;
            }
            // With P ports a link, engine port 2 of link 1 becomes station port P + 2.
            frame.Port += n * PortsPerLink;
            emit frameReceived(frame);
        });
        connect(&link, &Transport::traceLine, this, &Transport::traceLine);
        connect(&link, &Transport::stopped, this,
                [this, n](qint64 unsent) { linkStopped(static_cast<size_t>(n), unsent); });
    }
}

// The caller passes the link's own counter. Each such frame is traced while tracing is on, but
// only the first raises a note, so a busy port does not flood the user.
void Links::unheard(int n, uint64_t& count, int port)
{
    const std::string name = "Link " + std::to_string(n) + ": ";
    const std::string block = std::to_string(n * PortsPerLink + 1) + " to " + std::to_string((n + 1) * PortsPerLink);
    if (tracing())
        emit traceLine(name + "1 dropped, a frame on engine port " + std::to_string(port) + ", past the " +
                       std::to_string(PortsPerLink) + " ports this link has");
    if (++count == 1)
        emit linkNote(name + "a frame on engine port " + std::to_string(port) + " is not heard: the ports 1 to " +
                      std::to_string(PortsPerLink) + " of this link are station ports " + block +
                      ", and no station port takes the others. Such frames are counted and told at the stop.");
}

void Links::start()
{
    if (!waiting.empty())
        return; // stopping
    first.start();
    // A repeated start() must not make the links or connect their signals a second time.
    if (!made)
        makeFurther();
    for (auto& further : links)
        if (further)
            further->link.start();
}

void Links::disconnectEngine()
{
    first.disconnectEngine();
    for (auto& further : links)
        if (further)
            further->link.disconnectEngine();
}

void Links::stop()
{
    // Filled only by the first call. A repeated stop() therefore asks again only those links that
    // have not answered, and keeps the unsent total so far.
    if (waiting.empty()) {
        unsentAtStop = 0;
        // All marks are set before any link is told to stop; otherwise a link answering at once
        // could look like the last one and let stopped out early.
        waiting.assign(links.size() + 1, true);
    }
    // Each may answer at once, so the list of those still waiting is read afresh.
    if (waiting[0])
        first.stop();
    // A skipped number has no link to answer for it, so its mark is cleared here; left set, it
    // would hold stopped back for good.
    for (size_t n = 0; n < links.size(); ++n)
        if (waiting[n + 1] && !links[n])
            linkStopped(n + 1, 0);
        else if (waiting[n + 1])
            links[n]->link.stop();
}

void Links::linkStopped(size_t index, qint64 unsent)
{
    // Ignores a link that reports stopped before any stop() here, when waiting is empty, and a
    // second report from the same link, whose unsent frames would be added twice.
    if (index >= waiting.size() || !waiting[index])
        return;
    waiting[index] = false;
    const uint64_t count = index == 0 ? firstUnheard : links[index - 1] ? links[index - 1]->unheard : 0;
    if (count > 0)
        emit linkNote("Link " + std::to_string(index) + ": " + std::to_string(count) +
                      (count == 1 ? " frame" : " frames") + " not heard, on engine ports past " +
                      std::to_string(PortsPerLink));
    // The total runs across links: 2 unsent on link 0 and 3 on link 1 end in stopped(5).
    unsentAtStop += unsent;
    if (std::ranges::none_of(waiting, [](bool w) { return w; }))
        emit stopped(unsentAtStop);
}

bool Links::bConnected() const
{
    // One open link is enough; portUp() answers for a particular port.
    return first.bConnected() || furtherConnected();
}

bool Links::furtherConnected() const
{
    return std::ranges::any_of(links, [](const auto& further) { return further && further->link.bConnected(); });
}

void Links::setTracing(bool on)
{
    first.setTracing(on);
    for (auto& further : links)
        if (further)
            further->link.setTracing(on);
}

size_t Links::linkOf(int port) const
{
    // With P ports a link, ports 1 to P give 0 and P + 1 gives 1. The result can exceed the number
    // of links, so callers check it against links before indexing.
    return settings.Links.empty() || port < 1 ? 0 : static_cast<size_t>((port - 1) / PortsPerLink);
}

bool Links::portUp(int port) const
{
    const size_t n = linkOf(port);
    if (n == 0)
        return first.bConnected();
    // Before the first start links is still empty although the settings name further links, so the
    // size is checked first.
    return n <= links.size() && links[n - 1] && links[n - 1]->link.bConnected();
}

void Links::SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                        const std::string& Data, int Port, const std::string& FrameKind)
{
    // Link 0 gets the port unchanged. For link n the block's offset is taken off, the reverse of
    // the shift on receiving; a port whose link is skipped or not made ends in throwNotOpen().
    const size_t n = linkOf(Port);
    if (n == 0)
        first.SendUIFrame(From, To, Via, Data, Port, FrameKind);
    else if (n <= links.size() && links[n - 1])
        links[n - 1]->link.SendUIFrame(From, To, Via, Data, Port - static_cast<int>(n) * PortsPerLink, FrameKind);
    else
        throwNotOpen();
}

void Links::AddMonitorLine(const std::string& text)
{
    first.AddMonitorLine(text);
}

Transport* Links::further(int link) const
{
    // Link 0, a number past the end and a skipped number all give nullptr.
    return link >= 1 && link <= static_cast<int>(links.size()) && links[static_cast<size_t>(link) - 1] ? links[static_cast<size_t>(link) - 1]->link.chosen()
                                                               : nullptr;
}

} // namespace kestrin
