// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/EngineLink.h"
#include "shell/PostedMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

// The engine's own words for where a link goes: "127.0.0.1:8000", "the KISS TNC on /dev/ttyUSB0 at 9600 baud".
std::string engineText(const DigiSettings& settings);

// A link as the Setup dialog lists it.
struct LinkRow {
    std::string link, kind, engine, ports;
};
// Link 0 first, then each further link the file names, with the station ports each one's engine ports take.
std::vector<LinkRow> linkRows(const DigiSettings& settings);

// Every engine of the station behind one seam. Link 0 is the Interface the
// [Digi] keys name and reports through the seam's own signals, as a station
// with one engine always did; each further link ([Link 1]...) connects,
// retries and drains on its own, and tells its state through linkChanged.
// Station ports are numbered across them: engine port p of further link n is
// station port n * PortsPerLink + p. Each link's outage message stands until
// that link is back.
class Links final : public Transport {
    Q_OBJECT

public:
    // The kinds of link for a link's settings, whose messages go to the one given.
    using KindsFor = std::function<std::vector<LinkKind>(const DigiSettings&, UserMessages&)>;
    // The further links are made at the first start, from the settings loaded by then.
    Links(const DigiSettings& settings, KindsFor kindsFor, UserMessages& messages);
    ~Links() override;

    void start() override;
    void disconnectEngine() override;
    void stop() override;
    bool bConnected() const override;
    void setTracing(bool on) override;
    bool tracing() const override { return first.tracing(); }
    std::string connectedText() const override { return first.connectedText(); }

    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override;
    void AddMonitorLine(const std::string& text) override;

    Transport* chosen() const { return first.chosen(); } // link 0's, none before the first start
    Transport* further(int link) const; // link 1..; none when not made
    bool furtherConnected() const;     // a further link is open
    bool portUp(int port) const;       // the link that station port is on is open

signals:
    void linkChanged(int link, const std::string& text); // a further link's state, as its status panel reads
    void linkUp(int link, bool up);                       // a further link set up, or lost
    // For the user, beside the status: a link's first frame past its block, and their count at its stop.
    void linkNote(const std::string& text);

private:
    struct Further;
    void makeFurther();
    void linkStopped(size_t index, qint64 unsent);
    void unheard(int n, uint64_t& count, int port); // a frame on a port past link n's block
    size_t linkOf(int port) const; // 0: link 0

    const DigiSettings& settings;
    const KindsFor kindsFor;
    UserMessages& messages;
    LinkMessages firstMessages;
    EngineLink first;
    uint64_t firstUnheard = 0;
    std::vector<std::unique_ptr<Further>> links; // [Link 1]... in their order
    bool made = false;
    std::vector<bool> waiting; // by link, 0 first: stopping and not stopped yet
    qint64 unsentAtStop = 0;
};

} // namespace kestrin
