// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "errors/EnhancedErrors_Module.h"
#include "errors/Tracer.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The records the store keeps.
struct StoredRecords {
    DigiSettings& settings;
    RuleTable& rules;
    PortEnabled& portEnabled;
    DigiFromTable& digiFrom;
    RegionTable& regions;
};

// What a person should hear about a settings file.
struct StoreNotice {
    std::string text;
    std::string key; // the key whose value cannot be used; empty for the file as a whole
    // A value the station must not run with: headless it does not start. Under
    // the windows `used` stands in until the Setup dialog sets another.
    bool refused = false;
    std::string used = {};
    std::string section = {}; // the key's
};

// What is wrong with a stored value.
enum class ValueProblem {
    Unreadable, // the default is used
    OutOfRange, // the nearer end of the range is used
    NotAChoice, // refused at start
};

// The settings store: one INI file per application, <application>.ini, in one folder.
class SettingsStore {
public:
    explicit SettingsStore(QString folder);

    std::string ReadSetting(const std::string& application, const std::string& section, const std::string& key,
                            const std::string& defaultText);
    // The program's own change: it replaces the file's line at the next commit.
    void WriteSetting(const std::string& application, const std::string& section, const std::string& key,
                      const std::string& text);
    // A key the file should have: written at the next commit only if the file has no such key by then.
    void completeSetting(const std::string& application, const std::string& section, const std::string& key,
                         const std::string& text);
    bool hasSetting(const std::string& application, const std::string& section, const std::string& key);

    // What the program held for a key when it read the file, or at its last save:
    // only a key whose value has changed since is the program's to write.
    void holdSetting(const std::string& application, const std::string& section, const std::string& key,
                     const std::string& text);
    bool changedSinceHeld(const std::string& application, const std::string& section, const std::string& key,
                          const std::string& text);

    // Writes the program's changes into each file as it is on disk by then, so
    // that hand edits made meanwhile stay; atomically, and only a file whose
    // text changes. A file holding a secret is left readable by its owner only.
    // Throws a Failure when a file cannot be written.
    void commit();

    QString folder() const;
    QString fileOf(const std::string& application) const;

    // What a person should hear about the files read so far, in the order
    // found: a file that cannot be read, sections and keys set twice, values
    // that cannot be used.
    const std::vector<StoreNotice>& notices() const { return told; }
    // Why the application's file could not be read; empty when it could, or was not read.
    std::string readProblem(const std::string& application) const;
    // A stored text that is not a usable value of its key: `used` is in use instead.
    void noteValue(const std::string& application, const std::string& section, const std::string& key,
                   const std::string& text, ValueProblem problem, const std::string& expected,
                   const std::string& used);

private:
    struct Edit {
        std::string section, key, text;
        bool onlyIfAbsent;
    };
    struct Document {
        IniFile ini;
        std::optional<Failure> readFailure; // the file exists but could not be read: never overwrite it
        std::string readProblem;
        bool reported = false;
        std::vector<Edit> edits; // not yet committed, in the order made
        std::map<std::string, std::string> held; // by section and key, as heldName() folds them
    };
    Document& document(const std::string& application);
    void edit(Document& doc, Edit change);
    void keepPrivate(const std::string& application, const Document& doc);

    QString storeFolder;
    std::map<std::string, Document> documents; // by application, read at first use
    std::vector<StoreNotice> told;
};

// The UI-View32 program folder the store names, Windows "\" read as "/"; empty when none is named.
QString uiViewProgramFolder(FailureHandler& failures, SettingsStore& store);
// The path as it is on disk when it exists under another letter case, as
// in a folder copied from Windows (UIVIEW32.INI); empty when it does not exist.
QString existingIgnoringCase(const QString& path);

// Value of strKey in section strApp of an INI file, or strDefault.
std::string GetInI(const Tracer& tracer, const std::string& strFilename, const std::string& strApp,
                   const std::string& strKey, const std::string& strDefault);

// Callsigns written with commas between them, trimmed; empty pieces dropped.
std::vector<std::string> callsignList(const std::string& text);

// "NOCALL", the store's default, and "N0CALL", the placeholder of sample
// configurations, in any letter case.
bool isPlaceholderCallsign(std::string_view callsign);

void LoadSettings(const StoredRecords& records, SettingsStore& store, const Tracer& tracer);
// What a further link's connection reads: the station's settings with that link's engine keys.
DigiSettings settingsOfLink(const DigiSettings& station, const DigiSettings& link);
// False when the store could not be written (reported in the error log, and
// the reason in *why when asked for); the old file stays whole.
bool SaveSettings(const StoredRecords& records, SettingsStore& store, FailureHandler& failures,
                  std::string* why = nullptr);

} // namespace kestrin
