// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "agw/AGW_Code.h"
#include "transport/FrameSender.h"
#include "transport/MonitorTrace.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"
#include "base/UserMessages.h"
#include "digipeater/FrameHandler.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace kestrin::test {

struct SentFrame {
    std::string From, To, Via, Data;
    int Port;
    std::string FrameKind;
    bool operator==(const SentFrame&) const = default;
};

class RecordingSender final : public FrameSender {
public:
    std::vector<SentFrame> frames;
    bool failing = false; // as a send on a closed connection
    void SendUIFrame(const std::string& From, const std::string& To, const std::string& Via,
                     const std::string& Data, int Port, const std::string& FrameKind) override
    {
        if (failing)
            throw Failure(Failure::ProtocolError, "Connection is not open");
        frames.push_back({From, To, Via, Data, Port, FrameKind});
    }
};

class RecordingMonitor final : public MonitorTrace {
public:
    std::vector<std::string> lines;
    void AddMonitorLine(const std::string& text) override { lines.push_back(text); }
};

// The reports of a frame handler, and the rows and panel texts they and the station show.
class RecordingView final {
public:
    std::vector<FrameReport> reports;
    std::deque<std::string> in, out;
    std::string panels[4];

    void listen(const FrameHandler& handler)
    {
        QObject::connect(&handler, &FrameHandler::reported, &context, [this](const FrameReport& r) { record(r); });
    }
    void record(const FrameReport& report)
    {
        reports.push_back(report);
        in.insert(in.end(), {report.in1, report.in2});
        out.insert(out.end(), {report.out1, report.out2});
        if (!report.panel.empty())
            panels[2] = report.panel;
    }
    void setPanel(int panel, const std::string& text) { panels[panel] = text; }
    int count(bool FrameReport::*flag) const
    {
        return static_cast<int>(std::count_if(reports.begin(), reports.end(), [flag](const FrameReport& r) { return r.*flag; }));
    }

private:
    QObject context; // ends the connections with the view
};

class RecordingMessages final : public UserMessages {
public:
    struct Shown { std::string title, text; Icon icon; };
    std::vector<Shown> shown;
    std::vector<Shown> asked;
    bool answer = true; // what every question is answered
    void show(const std::string& title, const std::string& text, Icon icon) override
    {
        shown.push_back({title, text, icon});
    }
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        asked.push_back({title, text, icon});
        return answer;
    }
};

// Hands the codec's decoded frames to a frame handler, as the station does.
class ForwardingListener final : public AgwListener {
public:
    FrameHandler* handler = nullptr;
    void AGWDecodedPacket(const std::string& From, const std::string& To, const std::string& Via,
                          const std::string& Data, int Length, const std::string& FrameType, int Port,
                          const std::string& PID) override
    {
        handler->AGWDecodedPacket(From, To, Via, Data, Length, FrameType, Port, PID);
    }
    void portInfoReceived(const std::string&) override {}
    void versionReceived(const std::string&) override {}
    void protocolError() override {}
};

// The context's records that the settings store keeps.
inline StoredRecords storedRecords(Context& ctx)
{
    return {ctx.settings, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions};
}

// A fresh context over a fake clock and a temporary data folder.
struct ContextFixture {
    QTemporaryDir dataDir;
    FakeClock clock;
    Context ctx{clock, dataDir.path()};

    std::string errorLogText() const
    {
        QFile log(ctx.errorLog.path());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return log.readAll().toStdString();
    }
};

} // namespace kestrin::test
