// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsStore.h"

#include "digipeater/Context.h"
#include "base/Text.h"
#include "base/StrParse.h"
#include "network/Coordinates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

namespace kestrin {

namespace {

constexpr const char* Application = "Kestrin";
constexpr int StoredPorts = 33;          // PortEnabled 0..32; the others are memory only
constexpr size_t GetInIBufferLength = 500; // the ini reader's buffer, its terminating NUL included

std::string fileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString pathOf(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string indexed(const char* prefix, int n)
{
    return std::string(prefix) + " " + std::to_string(n);
}

// A decimal number standing for a flag: non-zero is true.
std::optional<bool> numberFlag(std::string_view text)
{
    if (text.starts_with('+') || text.starts_with('-'))
        text.remove_prefix(1);
    bool digits = false, nonZero = false, point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        nonZero = nonZero || c != '0';
    }
    if (!digits)
        return std::nullopt;
    return nonZero;
}

bool decodeFlag(std::string_view text)
{
    text = trimmedBlanks(text);
    if (sameName(text, "True"))
        return true;
    if (sameName(text, "False"))
        return false;
    if (const auto number = numberFlag(text))
        return *number;
    throw Failure(Failure::TypeMismatch, "Type mismatch");
}

template <class Int>
Int decodeInteger(std::string_view text)
{
    text = trimmedBlanks(text);
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || (plus && text.starts_with('-')) || end != text.data() + text.size())
        throw Failure(Failure::TypeMismatch, "Type mismatch");
    if (error == std::errc::result_out_of_range || value < std::numeric_limits<Int>::min() ||
        value > std::numeric_limits<Int>::max())
        throw Failure(Failure::Overflow, "Overflow");
    return static_cast<Int>(value);
}

template <class T>
std::string encoded(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "True" : "False";
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else
        return value;
}

// What a usable value of the type looks like, for the person who wrote it.
std::string expectedFlag()
{
    return "True or False";
}

std::string expectedNumber(const NumericKey& key)
{
    return "a whole number from " + std::to_string(key.low) + " to " + std::to_string(key.high);
}

// The number a text holds, as a value of the field's type within the key's range.
template <class Int>
Int decodeNumber(const NumericKey& key, std::string_view text)
{
    const Int value = decodeInteger<Int>(text);
    if (value < key.low || value > key.high)
        throw Failure(Failure::InvalidCall, "Invalid procedure call or argument");
    return value;
}

template <class Int>
concept Number = std::is_integral_v<Int> && !std::is_same_v<Int, bool>;

bool inUse(bool flag)
{
    return flag;
}

bool inUse(const std::string& rule)
{
    return !rule.empty();
}

bool inUse(const DigiFromEntry& e)
{
    return !e.DigiFrom.empty() || e.bDigiFrom || e.DigiHrdTime != 0 || !e.DigiFromLat.empty() ||
           !e.DigiFromLon.empty() || !e.DigiFromLast.empty();
}

bool inUse(const RegionRecord& r)
{
    return !r.RegionStartX.empty() || !r.RegionStartY.empty() || !r.RegionEndX.empty() || !r.RegionEndY.empty() ||
           r.RegiondEnabled;
}

// The last record in use, plus one: a record is in use when any stored field differs from its default.
template <class Table>
int recordsInUse(const Table& table, int size)
{
    for (int n = size; n > 0; --n)
        if (inUse(table[n - 1]))
            return n;
    return 0;
}

// Reads each value into its field. A value that cannot be used is reported
// in the error log and the field takes its default: a silent 0 would leave,
// say, a status list of 0 lines.
class Loader {
public:
    Loader(Context& ctx, SettingsStore& store) : ctx(ctx), store(store) {}

    // Flags and texts; a number goes through its entry of NumericKeys.
    template <class T>
        requires(!Number<T>)
    void operator()(const char* section, const std::string& key, T& field, const std::type_identity_t<T>& fallback)
    {
        if constexpr (std::is_same_v<T, bool>)
            read(section, key, field, fallback, expectedFlag(), decodeFlag);
        else
            read(section, key, field, fallback, {}, [](const std::string& text) { return text; });
    }

    template <Number Int>
    void operator()(const NumericKey& number, Int& field)
    {
        readNumber(number, number.key, field);
    }

    // A number held as its text, as the engine's TCP port is.
    void operator()(const NumericKey& number, std::string& field)
    {
        read(number.section, number.key, field, std::to_string(number.fallback), expectedNumber(number),
             [&](const std::string& text) {
                 decodeNumber<int32_t>(number, text);
                 return text;
             });
    }

    template <class Row, class T>
        requires(!Number<T>)
    void column(const char* section, const char* prefix, std::array<Row, TableSize>& table, T Row::*field)
    {
        for (int n = 0; n < TableSize; ++n)
            (*this)(section, indexed(prefix, n), table[n].*field, T{});
    }

    template <class Row, Number Int>
    void column(const NumericKey& number, std::array<Row, TableSize>& table, Int Row::*field)
    {
        for (int n = 0; n < TableSize; ++n)
            readNumber(number, indexed(number.key, n), table[n].*field);
    }

private:
    template <Number Int>
    void readNumber(const NumericKey& number, const std::string& key, Int& field)
    {
        read(number.section, key, field, static_cast<Int>(number.fallback), expectedNumber(number),
             [&](const std::string& text) { return decodeNumber<Int>(number, text); });
    }

    template <class T, class Decode>
    void read(const char* section, const std::string& key, T& field, const T& fallback, const std::string& expected,
              Decode decode)
    {
        field = fallback;
        continueOnFailure(ctx.errorLog, [&] {
            const std::string text = store.ReadSetting(Application, section, key, encoded(fallback));
            try {
                field = decode(text);
            } catch (const Failure& failure) {
                store.noteUnreadableValue(Application, section, key, text, expected, encoded(fallback));
                throw Failure(failure.number, std::string(failure.what()) + ": " + Application + ".ini [" +
                                                  section + "] " + key + "=" + text);
            }
        });
    }

    Context& ctx;
    SettingsStore& store;
};

class Saver {
public:
    explicit Saver(SettingsStore& store) : store(store) {}

    template <class T>
    void operator()(const char* section, const std::string& key, const T& value)
    {
        store.WriteSetting(Application, section, key, encoded(value));
    }

    // An opt-in key is written once it is set, and kept up to date once it is in the file.
    template <class T>
    void optional(const char* section, const std::string& key, const T& value, const std::type_identity_t<T>& off)
    {
        entry(section, key, value, value != off);
    }

    // The records before `used`, and any later one whose key is already in the file.
    template <class Row, class T>
    void column(const char* section, const char* prefix, const std::array<Row, TableSize>& table, T Row::*field,
                int used)
    {
        for (int n = 0; n < TableSize; ++n)
            entry(section, indexed(prefix, n), table[n].*field, n < used);
    }

    // A key in use, or one already in the file, which must not keep an old value.
    template <class T>
    void entry(const char* section, const std::string& key, const T& value, bool used)
    {
        if (used || store.hasSetting(Application, section, key))
            (*this)(section, key, value);
    }

private:
    SettingsStore& store;
};

// The station's position from a UI-View32 installation, when there is one.
void uiViewFallback(Context& ctx, SettingsStore& store)
{
    DigiSettings& s = ctx.settings;
    if (!s.Latitude.empty() && !s.Longitude.empty())
        return;
    const QString folder = uiViewProgramFolder(ctx, store);
    if (folder.isEmpty())
        return;

    for (const QString& name : {QStringLiteral("UIview32.ini"), QStringLiteral("UIview.ini")}) {
        const QString plain = QDir(folder).filePath(name);
        const QString found = existingIgnoringCase(plain);
        const std::string file = fileName(found.isEmpty() ? plain : found);
        s.Latitude = GetInI(ctx, file, "STATION", "LATITUDE", "");
        s.Longitude = GetInI(ctx, file, "STATION", "LONGITUDE", "");
        if (!s.Latitude.empty() || !s.Longitude.empty())
            break;
    }
    if (s.Latitude.empty() || s.Longitude.empty())
        return;
    s.Latitude = compactToDotted(s.Latitude, LatDegreeDigits);
    s.Longitude = compactToDotted(s.Longitude, LonDegreeDigits);
}

constexpr const char* DefaultBeaconSymbol = "/#"; // a digipeater

void loadOptions(Loader& load, DigiSettings& s)
{
    load("Digi", "OwnCallInWide", s.OwnCallInWide, false);
    load(numericKey("MaxHops"), s.MaxHops);
    load(numericKey("MaxPerSourcePerMinute"), s.MaxPerSourcePerMinute);
    load(numericKey("BeaconInterval"), s.BeaconInterval);
    load("Digi", "BeaconSymbol", s.BeaconSymbol, DefaultBeaconSymbol);
    load("Digi", "BeaconComment", s.BeaconComment, "");
    load("Digi", "BeaconPath", s.BeaconPath, "");
}

void saveOptions(Saver& save, const DigiSettings& s)
{
    save.optional("Digi", "OwnCallInWide", s.OwnCallInWide, false);
    save.optional("Digi", "MaxHops", s.MaxHops, 0);
    save.optional("Digi", "MaxPerSourcePerMinute", s.MaxPerSourcePerMinute, 0);
    save.optional("Digi", "BeaconInterval", s.BeaconInterval, 0);
    save.optional("Digi", "BeaconSymbol", s.BeaconSymbol, DefaultBeaconSymbol);
    save.optional("Digi", "BeaconComment", s.BeaconComment, "");
    save.optional("Digi", "BeaconPath", s.BeaconPath, "");
}

} // namespace

QString existingIgnoringCase(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo::exists(clean))
        return clean;
    QString found = QDir::isAbsolutePath(clean) ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        const QDir dir(found);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::ranges::find_if(
                entries, [&](const QString& entry) { return entry.compare(part, Qt::CaseInsensitive) == 0; });
            if (match == entries.end())
                return {};
            next = dir.filePath(*match);
        }
        found = next;
    }
    return found;
}

QString uiViewProgramFolder(Context& ctx, SettingsStore& store)
{
    std::string folder;
    continueOnFailure(ctx.errorLog,
                      [&] { folder = store.ReadSetting("Peak Systems", "UI-View32", "Program Folder", ""); });
    // The entry may hold a Windows path; a hand edit may leave blanks after "=".
    folder = std::string(trimmedBlanks(folder));
    std::ranges::replace(folder, '\\', '/');
    return pathOf(folder);
}

std::vector<std::string> callsignList(const std::string& text)
{
    std::vector<std::string> calls = StrParse(text, ',');
    std::erase(calls, std::string());
    return calls;
}

SettingsStore::SettingsStore(QString folder) : storeFolder(std::move(folder)) {}

QString SettingsStore::folder() const
{
    return storeFolder;
}

QString SettingsStore::fileOf(const std::string& application) const
{
    return QDir(storeFolder).filePath(pathOf(application) + QStringLiteral(".ini"));
}

SettingsStore::Document& SettingsStore::document(const std::string& application)
{
    const auto [at, added] = documents.try_emplace(application);
    Document& doc = at->second;
    if (added) {
        const QString path = fileOf(application);
        try {
            if (const auto text = readTextFile(path))
                doc.ini = IniFile(*text);
        } catch (const Failure& failure) {
            doc.readFailure = failure;
            doc.readProblem = QFileInfo(path).isDir()
                                  ? fileName(path) + " is a folder, not a file. Remove or rename it; Kestrin keeps "
                                                     "its settings in a file of that name."
                                  : "Cannot read " + fileName(path) + ". Check that this user may read it.";
            told.push_back({doc.readProblem, {}});
        }
        for (const IniFile::Repeat& repeat : doc.ini.repeats()) {
            const std::string where = fileName(path) + ", line " + std::to_string(repeat.line) + ": ";
            const std::string first = " (first on line " + std::to_string(repeat.firstLine) + ")";
            told.push_back({repeat.key.empty()
                                ? where + "[" + repeat.section + "] again" + first +
                                      ". Where both set a key, the first value is used; make them one section."
                                : where + repeat.key + " set again in [" + repeat.section + "]" + first +
                                      ". The first value is used; remove one of the lines.",
                            {}});
        }
    }
    return doc;
}

std::string SettingsStore::readProblem(const std::string& application) const
{
    const auto found = documents.find(application);
    return found == documents.end() ? std::string() : found->second.readProblem;
}

void SettingsStore::noteUnreadableValue(const std::string& application, const std::string& section,
                                        const std::string& key, const std::string& text, const std::string& expected,
                                        const std::string& defaultText)
{
    told.push_back({fileName(fileOf(application)) + ": [" + section + "] " + key + "=" + text +
                        " cannot be used (it must be " + expected + "); the default " + defaultText +
                        " is used, and saved in its place at the next save.",
                    key});
}

std::string SettingsStore::ReadSetting(const std::string& application, const std::string& section,
                                       const std::string& key, const std::string& defaultText)
{
    Document& doc = document(application);
    if (doc.readFailure && !doc.reported) {
        // Reported once; every value of that file then takes its default.
        doc.reported = true;
        throw *doc.readFailure;
    }
    return doc.ini.value(section, key).value_or(defaultText);
}

void SettingsStore::WriteSetting(const std::string& application, const std::string& section, const std::string& key,
                                 const std::string& text)
{
    Document& doc = document(application);
    if (doc.ini.setValue(section, key, text))
        doc.changed = true;
}

bool SettingsStore::hasSetting(const std::string& application, const std::string& section, const std::string& key)
{
    return document(application).ini.value(section, key).has_value();
}

void SettingsStore::commit()
{
    for (auto& [application, doc] : documents) {
        if (!doc.changed)
            continue;
        const QString path = fileOf(application);
        if (doc.readFailure)
            throw Failure(Failure::PathFileAccess,
                          "Path/File access error: " + fileName(path) + " could not be read, so it is left as it is");
        if (!QDir().mkpath(storeFolder))
            throw Failure(Failure::PathFileAccess, "Path/File access error: cannot create " + fileName(storeFolder));
        const std::string text = doc.ini.text();
        const auto size = static_cast<qint64>(text.size());
        QSaveFile file(path);
        // Unbuffered, a write cut short by a full disk shows in its count; through the
        // buffer, commit() would keep the cut file in place of the whole one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text.data(), size) != size ||
            !file.commit())
            throw Failure(Failure::PathFileAccess,
                          "Path/File access error: " + fileName(path) + ": " + file.errorString().toStdString());
        doc.changed = false;
    }
}

std::string GetInI(Context& ctx, const std::string& strFilename, const std::string& strApp, const std::string& strKey,
                   const std::string& strDefault)
{
    std::string result = strDefault;
    ctx.tracer.run("GetInI", [&] {
        if (const auto text = readTextFile(pathOf(strFilename)))
            if (const auto value = IniFile(*text).value(strApp, strKey))
                result = profileValue(*value);
    });
    if (result.size() >= GetInIBufferLength)
        result.resize(GetInIBufferLength - 1);
    return result;
}

bool isPlaceholderCallsign(std::string_view callsign)
{
    const std::string call = asciiUpper(trimBlanks(std::string(callsign)));
    return call == "NOCALL" || call == "N0CALL";
}

void LoadSettings(Context& ctx, SettingsStore& store)
{
    // A step of the status window's creation, traced there as "Form_Load".
    continueOnFailure(ctx.errorLog, [&] {
        Loader load(ctx, store);
        DigiSettings& s = ctx.settings;
        load("Digi", "Enabled", s.Enabled, false);
        load("Digi", "IgnoreIgate", s.IgnoreIgate, false);
        load(numericKey("Dupe"), s.Dupe);
        load("Digi", "Alias", s.Alias, "");
        load("Digi", "SubAlias", s.SubAlias, "");
        load("Digi", "EnableWide", s.EnableWide, false);
        load("Digi", "EnableTrace", s.EnableTrace, false);
        load("Digi", "Callsign", s.Callsign, "NOCALL");
        load(numericKey("Port"), s.Port);
        load("Digi", "IPAddress", s.IPAddress, "127.0.0.1");
        load(numericKey("IPPort"), s.IPPort);
        load("Digi", "AlwaysDigiMobiles", s.AlwaysDigiMobiles, true);
        load("Digi", "SupressLong", s.SupressLong, false);
        load("Digi", "Log", s.Log, false);
        load(numericKey("Buffer"), s.Buffer);
        std::string senders;
        load("Digi", "RemoteCommandFrom", senders, "");
        s.RemoteCommandFrom = callsignList(senders);
        // Half a position is no position: UI-View32 then supplies both.
        std::string latitude, longitude;
        load("Digi", "Latitude", latitude, "");
        load("Digi", "Longitude", longitude, "");
        s.OwnPosition = !latitude.empty() && !longitude.empty();
        if (s.OwnPosition) {
            s.Latitude = latitude;
            s.Longitude = longitude;
        }

        for (int n = 0; n < TableSize; ++n)
            load("Rules", indexed("Rule", n), ctx.rules[n], "");

        load.column("Digi", "DigiFrom", ctx.digiFrom, &DigiFromEntry::DigiFrom);
        load.column("Digi", "bDigiFrom", ctx.digiFrom, &DigiFromEntry::bDigiFrom);
        for (int n = 0; n < StoredPorts; ++n)
            load("Digi", indexed("PortEnabled", n), ctx.portEnabled[n], false);
        load.column(numericKey("DigiHrdTime"), ctx.digiFrom, &DigiFromEntry::DigiHrdTime);
        load.column("Digi", "DigiFromLat", ctx.digiFrom, &DigiFromEntry::DigiFromLat);
        load.column("Digi", "DigiFromLon", ctx.digiFrom, &DigiFromEntry::DigiFromLon);
        load.column("Digi", "DigiFromLast", ctx.digiFrom, &DigiFromEntry::DigiFromLast);

        for (int n = 0; n < TableSize; ++n) {
            RegionRecord& region = ctx.regions[n];
            load("Regions", indexed("RegionStartX", n), region.RegionStartX, "");
            load("Regions", indexed("RegionStartY", n), region.RegionStartY, "");
            load("Regions", indexed("RegionEndX", n), region.RegionEndX, "");
            load("Regions", indexed("RegionEndY", n), region.RegionEndY, "");
            load("Regions", indexed("RegiondEnabled", n), region.RegiondEnabled, false);
        }

        uiViewFallback(ctx, store);

        load(numericKey("DigiTxInterval"), s.DigiTxInterval);
        load("Digi", "DigiTxPath", s.DigiTxPath, "");
        load(numericKey("DigiTxPort"), s.DigiTxPort);
        loadOptions(load, s);

        // The rule that accepts everything; it reaches the store at the next save.
        if (ctx.rules[0].empty())
            ctx.rules[0] = "+*";
    });
}

bool SaveSettings(Context& ctx, SettingsStore& store, std::string* why)
{
    bool saved = false;
    // A step of the status window's unload, traced there as "Form_Unload".
    continueOnFailure(ctx.errorLog, [&] {
        Saver save(store);
        const DigiSettings& s = ctx.settings;
        save("Digi", "Enabled", s.Enabled);
        save("Digi", "IgnoreIgate", s.IgnoreIgate);
        save("Digi", "Dupe", s.Dupe);
        save("Digi", "Alias", s.Alias);
        save("Digi", "SubAlias", s.SubAlias);
        save("Digi", "EnableWide", s.EnableWide);
        save("Digi", "EnableTrace", s.EnableTrace);
        save("Digi", "Callsign", s.Callsign);
        save("Digi", "IPAddress", s.IPAddress);
        save("Digi", "IPPort", s.IPPort);
        save("Digi", "Port", s.Port);
        save("Digi", "AlwaysDigiMobiles", s.AlwaysDigiMobiles);
        save("Digi", "SupressLong", s.SupressLong);
        save("Digi", "Log", s.Log);
        save("Digi", "Buffer", s.Buffer);
        save("Digi", "RemoteCommandFrom", joined(s.RemoteCommandFrom, ','));
        if (s.OwnPosition) {
            save("Digi", "Latitude", s.Latitude);
            save("Digi", "Longitude", s.Longitude);
        }

        // Each table up to its last record in use: a hand-edited file stays as short as it was written.
        const int rules = recordsInUse(ctx.rules, TableSize);
        for (int n = 0; n < TableSize; ++n)
            save.entry("Rules", indexed("Rule", n), ctx.rules[n], n < rules);

        const int digiFrom = recordsInUse(ctx.digiFrom, TableSize);
        save.column("Digi", "DigiFrom", ctx.digiFrom, &DigiFromEntry::DigiFrom, digiFrom);
        save.column("Digi", "DigiHrdTime", ctx.digiFrom, &DigiFromEntry::DigiHrdTime, digiFrom);
        save.column("Digi", "bDigiFrom", ctx.digiFrom, &DigiFromEntry::bDigiFrom, digiFrom);
        save.column("Digi", "DigiFromLat", ctx.digiFrom, &DigiFromEntry::DigiFromLat, digiFrom);
        save.column("Digi", "DigiFromLon", ctx.digiFrom, &DigiFromEntry::DigiFromLon, digiFrom);
        const int ports = recordsInUse(ctx.portEnabled, StoredPorts);
        for (int n = 0; n < StoredPorts; ++n)
            save.entry("Digi", indexed("PortEnabled", n), ctx.portEnabled[n], n < ports);
        save.column("Digi", "DigiFromLast", ctx.digiFrom, &DigiFromEntry::DigiFromLast, digiFrom);

        save("Digi", "DigiTxInterval", s.DigiTxInterval);
        save("Digi", "DigiTxPath", s.DigiTxPath);
        save("Digi", "DigiTxPort", s.DigiTxPort);
        saveOptions(save, s);

        // "regions" is the same section as "Regions": names match without regard to case.
        const int regions = recordsInUse(ctx.regions, TableSize);
        for (int n = 0; n < TableSize; ++n) {
            const RegionRecord& region = ctx.regions[n];
            const bool used = n < regions;
            save.entry("Regions", indexed("RegionStartX", n), region.RegionStartX, used);
            save.entry("Regions", indexed("RegionStartY", n), region.RegionStartY, used);
            save.entry("Regions", indexed("RegionEndX", n), region.RegionEndX, used);
            save.entry("Regions", indexed("RegionEndY", n), region.RegionEndY, used);
            save.entry("regions", indexed("RegiondEnabled", n), region.RegiondEnabled, used);
        }

        try {
            store.commit();
        } catch (const std::exception& failure) {
            if (why)
                *why = failure.what();
            throw;
        }
        saved = true;
    });
    return saved;
}

} // namespace kestrin
