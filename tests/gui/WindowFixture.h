// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeEngine.h"
#include "support/Fakes.h"

#include "config/SettingsStore.h"
#include "shell/Station.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace kestrin::test {

// A fresh context and settings store, and an engine on loopback that the store points at.
struct WindowFixture : ContextFixture {
    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
    RecordingMessages messages;
    FakeEngine engine;

    explicit WindowFixture(const std::string& callsign = "QQ1AB")
    {
        writeStore("[Digi]\nCallsign=" + callsign + "\nSubAlias=QQ1AB-1\nIPAddress=127.0.0.1\nIPPort=" +
                   std::to_string(engine.port()) + "\nBuffer=500\n");
    }

    QString storeFile() const { return QDir(storeDir.path()).filePath(QStringLiteral("Kestrin.ini")); }

    void writeStore(const std::string& text) const
    {
        QFile file(storeFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string storedText() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // The station answers within milliseconds: a shutdown check every 20 ms.
    static StationOptions quickTiming()
    {
        StationOptions timing;
        timing.utilIntervalMs = 20;
        return timing;
    }

    // The whole set-up of one connection has reached the engine.
    bool setUpSent(int connection)
    {
        return pumpUntil([&] { return engine.kinds(connection).find('k') != std::string::npos; });
    }
};

} // namespace kestrin::test
