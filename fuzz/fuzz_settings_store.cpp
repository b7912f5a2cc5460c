// SPDX-License-Identifier: GPL-3.0-or-later
// Store files through load and save: whatever a hand-edited Kestrin.ini holds,
// loading it never fails, and saving then loading again gives back the same values
// (line breaks inside a value are stored as blanks).
//
// Input: Kestrin.ini; after a NUL byte, a UI-View32 UIview32.ini for the position.

#include "FuzzSupport.h"
#include "config/SettingsStore.h"
#include "support/Fakes.h"
#include "support/StoredRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::test;
using namespace kestrin::fuzz;

namespace {

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("fuzz_settings_store", "cannot write the input file");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Every stored value of the record and the tables, as text.
std::vector<std::string> storedValues(const Context& ctx)
{
    const DigiSettings& s = ctx.settings;
    std::vector<std::string> v = {
        std::to_string(s.Enabled), std::to_string(s.IgnoreIgate), std::to_string(s.Dupe), s.Alias, s.SubAlias,
        std::to_string(s.EnableWide), std::to_string(s.EnableTrace), s.Callsign, std::to_string(s.Port),
        s.IPAddress, s.IPPort, std::to_string(s.AlwaysDigiMobiles), std::to_string(s.SupressLong),
        std::to_string(s.Log), std::to_string(s.Buffer), std::to_string(s.DigiTxInterval), s.DigiTxPath,
        std::to_string(s.DigiTxPort)};
    v.insert(v.end(), s.RemoteCommandFrom.begin(), s.RemoteCommandFrom.end());
    v.insert(v.end(), ctx.rules.begin(), ctx.rules.end());
    for (int n = 0; n < 33; ++n)
        v.push_back(std::to_string(ctx.portEnabled[n]));
    for (const DigiFromEntry& e : ctx.digiFrom) {
        v.insert(v.end(), {e.DigiFrom, std::to_string(e.bDigiFrom), std::to_string(e.DigiHrdTime), e.DigiFromLat,
                           e.DigiFromLon, e.DigiFromLast});
    }
    for (const RegionRecord& r : ctx.regions) {
        v.insert(v.end(),
                 {r.RegionStartX, r.RegionStartY, r.RegionEndX, r.RegionEndY, std::to_string(r.RegiondEnabled)});
    }
    return v;
}

// A line break inside a value is stored as a blank, so no value can start a line of its own.
std::vector<std::string> storable(std::vector<std::string> values)
{
    for (std::string& value : values)
        std::ranges::replace_if(value, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir dir;
    const QDir folder(dir.path());
    const std::vector<std::string> parts = pieces(bytes, size, 2);
    writeFile(folder.filePath("Kestrin.ini"), parts[0]);
    QFile::remove(folder.filePath("Peak Systems.ini"));
    if (parts.size() > 1) {
        writeFile(folder.filePath("Peak Systems.ini"), "[UI-View32]\nProgram Folder=" + dir.path().toStdString() + "\n");
        writeFile(folder.filePath("UIview32.ini"), parts[1]);
    }

    FakeClock clock;
    Context loaded(clock, dir.path());
    {
        SettingsStore store(dir.path());
        LoadSettings(storedRecords(loaded), store, loaded.tracer);
        if (!SaveSettings(storedRecords(loaded), store, loaded.errorLog))
            fail("fuzz_settings_store", "a loaded store could not be saved");
    }
    Context again(clock, dir.path());
    {
        SettingsStore store(dir.path());
        LoadSettings(storedRecords(again), store, again.tracer);
    }
    if (storable(storedValues(loaded)) != storedValues(again))
        fail("fuzz_settings_store", "save then load changed a value");
    QFile::remove(folder.filePath("LogError.Log"));
    return 0;
}
