// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/IniFile.h"
#include "errors/EnhancedErrors_Module.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct Context;

// A key that holds a whole number: the numbers it may hold, as the Setup
// dialog takes them, and the one used in place of any other.
struct NumericKey {
    const char* section;
    const char* key; // for a table, the prefix of its keys ("DigiHrdTime 0" to "DigiHrdTime 100")
    int64_t low, high, fallback;
    bool table = false;
};

namespace limits {
constexpr int64_t Int16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t Int16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
} // namespace limits

// Every key that holds a number. The settings load takes each one's range
// and default from here, so a number cannot be loaded unchecked.
inline constexpr NumericKey NumericKeys[] = {
    // Below 9 s, late copies through other digipeaters are repeated again.
    {"Digi", "Dupe", 9, 20, 9},
    {"Digi", "Port", limits::Int16Min, limits::Int16Max, 0},
    {"Digi", "IPPort", 1, 65535, 8000}, // held as text, checked as the TCP port it names
    {"Digi", "Buffer", 0, limits::Int16Max, 500},
    {"Digi", "DigiHrdTime", 0, limits::Int32Max, 0, true},
    {"Digi", "DigiTxInterval", 10, limits::Int16Max, 10},
    {"Digi", "DigiTxPort", 0, 255, 0},
    {"Digi", "MaxHops", 0, 7, 0}, // WIDE7-7 is the most a path can ask; 0: any
    {"Digi", "MaxPerSourcePerMinute", 0, limits::Int16Max, 0},
    {"Digi", "BeaconInterval", 0, limits::Int16Max, 0},
};

// The entry of a key; a name not in the table does not compile.
consteval const NumericKey& numericKey(std::string_view key)
{
    for (const NumericKey& entry : NumericKeys)
        if (std::string_view(entry.key) == key)
            return entry;
    throw "not a numeric key";
}

// What a person should hear about a settings file.
struct StoreNotice {
    std::string text;
    std::string key; // the key whose value cannot be used; empty for the file as a whole
};

// The settings store: one INI file per application, <application>.ini, in one folder.
class SettingsStore {
public:
    explicit SettingsStore(QString folder);

    std::string ReadSetting(const std::string& application, const std::string& section, const std::string& key,
                            const std::string& defaultText);
    void WriteSetting(const std::string& application, const std::string& section, const std::string& key,
                      const std::string& text);
    bool hasSetting(const std::string& application, const std::string& section, const std::string& key);
    // Writes every changed file atomically; throws a Failure when one cannot be written.
    void commit();

    QString folder() const;
    QString fileOf(const std::string& application) const;

    // What a person should hear about the files read so far, in the order
    // found: a file that cannot be read, sections and keys set twice, values
    // that cannot be used.
    const std::vector<StoreNotice>& notices() const { return told; }
    // Why the application's file could not be read; empty when it could, or was not read.
    std::string readProblem(const std::string& application) const;
    // A stored text that is not a usable value of its key; the default is used instead.
    void noteUnreadableValue(const std::string& application, const std::string& section, const std::string& key,
                             const std::string& text, const std::string& expected, const std::string& defaultText);

private:
    struct Document {
        IniFile ini;
        std::optional<Failure> readFailure; // the file exists but could not be read: never overwrite it
        std::string readProblem;
        bool reported = false;
        bool changed = false;
    };
    Document& document(const std::string& application);

    QString storeFolder;
    std::map<std::string, Document> documents; // by application, read at first use
    std::vector<StoreNotice> told;
};

// The UI-View32 program folder the store names, Windows "\" read as "/"; empty when none is named.
QString uiViewProgramFolder(Context& ctx, SettingsStore& store);
// The path as it is on disk when it exists under another letter case, as
// in a folder copied from Windows (UIVIEW32.INI); empty when it does not exist.
QString existingIgnoringCase(const QString& path);

// Value of strKey in section strApp of an INI file, or strDefault.
std::string GetInI(Context& ctx, const std::string& strFilename, const std::string& strApp, const std::string& strKey,
                   const std::string& strDefault);

// Callsigns written with commas between them, trimmed; empty pieces dropped.
std::vector<std::string> callsignList(const std::string& text);

// "NOCALL", the store's default, and "N0CALL", the placeholder of sample
// configurations, in any letter case.
bool isPlaceholderCallsign(std::string_view callsign);

void LoadSettings(Context& ctx, SettingsStore& store);
// False when the store could not be written (reported in the error log, and
// the reason in *why when asked for); the old file stays whole.
bool SaveSettings(Context& ctx, SettingsStore& store, std::string* why = nullptr);

} // namespace kestrin
