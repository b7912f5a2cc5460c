// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsStore.h"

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

// Moves the program's records between memory and its INI file, and looks up single values in the
// files of UI-View32. Key descriptions drive both directions: Loader visits each one, asks the
// store for the text and decodes it into the field, while Saver encodes the field and hands the
// text back. SettingsStore reads a file at the first use of its application name and keeps it as a
// document; writes change only that document until commit replaces the file. A value that cannot
// be used gives way to its default, and a file that could not be read is not overwritten.
constexpr const char* Application = "Kestrin";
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
    // The sign has no bearing on the answer: "-1" is true just as "1" is.
    if (text.starts_with('+') || text.starts_with('-'))
        text.remove_prefix(1);
    bool digits = false, nonZero = false, point = false;
    for (char c : text) {
        // One decimal point is passed over, so "0.0" is false and "0.5" is true. A second one
        // falls through to the digit check, which then rejects the text.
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

// The names are tried before the numbers. "TRUE" and "-1" give true, while "yes" and an empty text
// throw, upon which Loader keeps the default.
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

// A value read, and whether it had to be brought into its key's range or set.
template <class T>
struct Reading {
    T value;
    std::optional<ValueProblem> problem = {};
};

// A whole number, however large: one beyond any range is taken as its nearer end.
long long decodeInteger(std::string_view text)
{
    text = trimmedBlanks(text);
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || (plus && text.starts_with('-')) || end != text.data() + text.size())
        throw Failure(Failure::TypeMismatch, "Type mismatch");
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return value;
}

template <class T>
std::string encoded(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "True" : "False";
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return joined(value, ',');
    else
        return value;
}

std::string expectedNumber(const NumberRange& range)
{
    return "a whole number from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

// The number a text holds, within the key's range. Out of it, the nearer end:
// a fallback to the default could be the least safe value (MaxHops 0 is any).
template <class Int>
Reading<Int> decodeNumber(const NumberRange& range, std::string_view text)
{
    static_assert(sizeof(Int) < sizeof(long long), "every range fits the decoded number");
    const long long value = decodeInteger(text);
    const long long kept = std::clamp<long long>(value, range.low, range.high);
    return {static_cast<Int>(kept), kept == value ? std::nullopt : std::optional(ValueProblem::OutOfRange)};
}

// Each kind of stored value: its default, what a usable text looks like (for
// the person who wrote it) and the value a text gives.
template <class Record>
bool fallbackOf(const Flag<Record>& flag)
{
    return flag.fallback;
}

template <class Record>
std::string fallbackOf(const Text<Record>& text)
{
    return text.fallback;
}

template <class Record, class Int>
Int fallbackOf(const Number<Record, Int>& number)
{
    return static_cast<Int>(number.range.fallback);
}

std::string fallbackOf(const NumberText& number)
{
    return std::to_string(number.range.fallback);
}

std::string fallbackOf(const Choice& choice)
{
    return choice.fallback;
}

std::vector<std::string> fallbackOf(const CallsignList&)
{
    return {};
}

// Any text is a usable text or list.
template <class Kind>
std::string expectedOf(const Kind&)
{
    return {};
}

std::string expectedFlag()
{
    return "True or False";
}

template <class Record>
std::string expectedOf(const Flag<Record>&)
{
    return expectedFlag();
}

template <class Record, class Int>
std::string expectedOf(const Number<Record, Int>& number)
{
    return expectedNumber(number.range);
}

std::string expectedOf(const NumberText& number)
{
    return expectedNumber(number.range);
}

std::string expectedOf(const Choice& choice)
{
    std::string words;
    for (const char* value : choice.values)
        words += (words.empty() ? "" : ", ") + std::string(value);
    return "one of " + words + ", in any letter case";
}

template <class Record>
bool decoded(const Flag<Record>&, const std::string& text)
{
    return decodeFlag(text);
}

template <class Record>
std::string decoded(const Text<Record>&, const std::string& text)
{
    return text;
}

template <class Record, class Int>
Reading<Int> decoded(const Number<Record, Int>& number, const std::string& text)
{
    return decodeNumber<Int>(number.range, text);
}

// Kept as typed, unless brought into its range.
Reading<std::string> decoded(const NumberText& number, const std::string& text)
{
    const Reading<int32_t> reading = decodeNumber<int32_t>(number.range, text);
    return {reading.problem ? std::to_string(reading.value) : text, reading.problem};
}

Reading<std::string> decoded(const Choice& choice, const std::string& text)
{
    const std::string_view word = trimmedBlanks(text);
    const auto found = std::ranges::find_if(choice.values, [&](const char* value) { return sameName(word, value); });
    if (found == choice.values.end())
        return {choice.fallback, ValueProblem::NotAChoice};
    return {*found};
}

std::vector<std::string> decoded(const CallsignList&, const std::string& text)
{
    return callsignList(text);
}

bool inUse(bool flag)
{
    return flag;
}

bool inUse(const std::string& rule)
{
    return !rule.empty();
}

// A record is in use when any stored field differs from its default.
template <class Record, class Columns>
bool inUse(const Record& record, const Columns& columns)
{
    return std::ranges::any_of(columns, [&](const auto& column) {
        return std::visit([&](const auto& kind) { return record.*kind.member != fallbackOf(kind); }, column.field);
    });
}

bool inUse(const DigiFromEntry& e)
{
    return inUse(e, DigiFromColumns);
}

bool inUse(const RegionRecord& r)
{
    return inUse(r, RegionColumns);
}

// The last record in use, plus one.
template <class Table>
int recordsInUse(const Table& table, int size)
{
    // Counting down from the end includes unused records that lie between used ones: with only
    // records 0 and 5 in use the answer is 6.
    for (int n = size; n > 0; --n)
        if (inUse(table[n - 1]))
            return n;
    return 0;
}

// How a file has a table's keys: "DigiFrom 0".."DigiFrom 100", then the next
// column; or "RegionStartX 0".."RegiondEnabled 0", then the next record.
enum class Order { ColumnByColumn, RecordByRecord };

// Calls visit with the key, the column's kind, the record and its index. Table is deduced as const
// when saving and as changeable when loading, so both directions share this walk and its order. It
// covers all TableSize records; a visitor that wants fewer must compare the index itself.
template <class Columns, class Table, class Visit>
void forEachKey(Order order, const Columns& columns, Table& table, Visit visit)
{
    auto one = [&](const auto& column, int n) {
        std::visit([&](const auto& kind) { visit(indexed(column.key, n), kind, table[n], n); }, column.field);
    };
    if (order == Order::ColumnByColumn) {
        for (const auto& column : columns)
            for (int n = 0; n < TableSize; ++n)
                one(column, n);
    } else {
        for (int n = 0; n < TableSize; ++n)
            for (const auto& column : columns)
                one(column, n);
    }
}

// Reads each value into its field. A value that cannot be used is reported
// in the error log and the field takes its default: a silent 0 would leave,
// say, a status list of 0 lines. Each key's value in use is held as the one
// the file gave, so a save writes back only what the program has changed.
class Loader {
public:
    Loader(FailureHandler& failures, SettingsStore& store) : failures(failures), store(store) {}

    template <class Kind, class Record>
    void operator()(const char* section, const std::string& key, const Kind& kind, Record& record)
    {
        read(section, key, record.*kind.member, fallbackOf(kind), expectedOf(kind),
             [&](const std::string& text) { return decoded(kind, text); });
    }

    // The rules and the port switches: texts or flags, empty or off by default.
    template <class T, size_t Size>
    void each(const IndexedKey& key, std::array<T, Size>& table, int size)
    {
        for (int n = 0; n < size; ++n) {
            if constexpr (std::is_same_v<T, bool>)
                read(key.section, indexed(key.prefix, n), table[n], false, expectedFlag(), decodeFlag);
            else
                read(key.section, indexed(key.prefix, n), table[n], T{}, {},
                     [](const std::string& text) { return text; });
        }
    }

    void operator()(std::span<const SettingKey> keys, DigiSettings& s)
    {
        for (const SettingKey& setting : keys)
            std::visit([&](const auto& kind) { (*this)(setting.section, setting.key, kind, s); }, setting.field);
    }

    // The further links: each section that sets any engine key makes one, its other keys at their
    // defaults. A number left out keeps its place with no Interface, so the others keep their ports.
    void links(std::vector<DigiSettings>& links)
    {
        links.clear();
        for (int n = 1; n < MaxLinks; ++n) {
            const std::string section = std::string(LinkSectionPrefix) + " " + std::to_string(n);
            if (std::ranges::none_of(LinkKeyNames, [&](std::string_view key) {
                    return store.hasSetting(Application, section, std::string(key));
                }))
                continue;
            links.resize(static_cast<size_t>(n));
            DigiSettings& link = links.back();
            const size_t told = store.notices().size();
            inLinkSection = true;
            for (const SettingKey& setting : SettingKeys)
                if (isLinkKey(setting.key))
                    std::visit([&](const auto& kind) { (*this)(section.c_str(), setting.key, kind, link); },
                               setting.field);
            inLinkSection = false;
            // An Interface word not known makes no link: another kind of engine would answer on its port.
            if (std::any_of(store.notices().begin() + static_cast<std::ptrdiff_t>(told), store.notices().end(),
                            [](const StoreNotice& notice) { return notice.refused; }))
                link.Interface.clear();
        }
    }

    // A whole number per port, its default where absent.
    template <class Int, size_t Size>
    void numbers(const IndexedKey& key, const NumberRange& range, std::array<Int, Size>& table, int size)
    {
        for (int n = 0; n < size; ++n)
            read(key.section, indexed(key.prefix, n), table[n], static_cast<Int>(range.fallback),
                 expectedNumber(range), [&](const std::string& text) { return decodeNumber<Int>(range, text); });
    }

    template <class Columns, class Table>
    void table(const char* section, Order order, const Columns& columns, Table& table)
    {
        forEachKey(order, columns, table, [&](const std::string& key, const auto& kind, auto& record, int) {
            (*this)(section, key, kind, record);
        });
    }

private:
    template <class T, class Decode>
    void read(const char* section, const std::string& key, T& field, const T& fallback, const std::string& expected,
              Decode decode)
    {
        field = fallback;
        continueOnFailure(failures, [&] {
            const std::string text = store.ReadSetting(Application, section, key, encoded(fallback));
            try {
                Reading<T> reading = asReading<T>(decode(text));
                field = std::move(reading.value);
                if (reading.problem)
                    store.noteValue(Application, section, key, text, *reading.problem, expected,
                                    *reading.problem == ValueProblem::NotAChoice && inLinkSection
                                        ? std::string("no engine")
                                        : encoded(field));
            } catch (const Failure& failure) {
                store.noteValue(Application, section, key, text, ValueProblem::Unreadable, expected,
                                encoded(fallback));
                throw Failure(failure.number, std::string(failure.what()) + ": " + Application + ".ini [" +
                                                  section + "] " + key + "=" + text);
            }
        });
        store.holdSetting(Application, section, key, encoded(field));
    }

    template <class T, class Decoded>
    static Reading<T> asReading(Decoded decoded)
    {
        if constexpr (std::is_same_v<Decoded, Reading<T>>)
            return decoded;
        else
            return {T(std::move(decoded))};
    }

    FailureHandler& failures;
    SettingsStore& store;
    bool inLinkSection = false; // a refused word there makes no link, rather than one of the default kind
};

// Writes what the program changed since the load or the last save; of the
// rest, only a key the file lacks and should have, which no hand edit holds.
class Saver {
public:
    explicit Saver(SettingsStore& store) : store(store) {}

    void operator()(std::span<const SettingKey> keys, const DigiSettings& s)
    {
        for (const SettingKey& setting : keys) {
            std::visit(
                [&](const auto& kind) {
                    const std::string text = encoded(s.*kind.member);
                    switch (setting.saved) {
                    case Saved::Always:
                        entry(setting.section, setting.key, text, true);
                        break;
                    case Saved::WhenSet:
                        entry(setting.section, setting.key, text, text != encoded(fallbackOf(kind)));
                        break;
                    case Saved::WithOwnPosition:
                        if (s.OwnPosition)
                            entry(setting.section, setting.key, text, true);
                        break;
                    }
                },
                setting.field);
        }
    }

    // The records before `used`, and any later one whose key is already in the file.
    template <class T, size_t Size>
    void each(const IndexedKey& key, const std::array<T, Size>& table, int size, int used)
    {
        // With 3 records in use, keys 0 to 2 are written; key 40 is written only if the file
        // already has it, and then gets the record's present, empty value.
        for (int n = 0; n < size; ++n)
            entry(key.section, indexed(key.prefix, n), encoded(table[n]), n < used);
    }

    // Those other than the default, and any already in the file.
    template <class Int, size_t Size>
    void numbers(const IndexedKey& key, const NumberRange& range, const std::array<Int, Size>& table, int size)
    {
        for (int n = 0; n < size; ++n)
            entry(key.section, indexed(key.prefix, n), encoded(table[n]), table[n] != range.fallback);
    }

    template <class Columns, class Table>
    void table(const char* section, Order order, const Columns& columns, const Table& table, int used)
    {
        // Use is counted by record, not by column: a record below the limit has all its columns
        // written, even those at their default.
        forEachKey(order, columns, table, [&](const std::string& key, const auto& kind, const auto& record, int n) {
            entry(section, key, encoded(record.*kind.member), n < used);
        });
    }

private:
    // A changed key in use, or one already in the file, which must not keep an old value.
    void entry(const char* section, const std::string& key, const std::string& text, bool used)
    {
        if (!store.changedSinceHeld(Application, section, key, text)) {
            if (used)
                store.completeSetting(Application, section, key, text);
            return;
        }
        if (used || store.hasSetting(Application, section, key))
            store.WriteSetting(Application, section, key, text);
        store.holdSetting(Application, section, key, text);
    }

    SettingsStore& store;
};

// The station's position from a UI-View32 installation, when there is one.
void uiViewFallback(const Tracer& tracer, SettingsStore& store, DigiSettings& s)
{
    // LoadSettings has cleared half a position before this call, so here both coordinates are set
    // or both are empty.
    if (!s.Latitude.empty() && !s.Longitude.empty())
        return;
    const QString folder = uiViewProgramFolder(tracer.handler(), store);
    if (folder.isEmpty())
        return;

    // The first file that gives either coordinate ends the search. The second is read only when
    // the first gave neither, so values from the two files are not mixed.
    for (const QString& name : {QStringLiteral("UIview32.ini"), QStringLiteral("UIview.ini")}) {
        const QString plain = QDir(folder).filePath(name);
        const QString found = existingIgnoringCase(plain);
        // If no spelling of the name exists, the plain path goes on to GetInI, which finds no file
        // and answers with its empty default.
        const std::string file = fileName(found.isEmpty() ? plain : found);
        s.Latitude = GetInI(tracer, file, "STATION", "LATITUDE", "");
        s.Longitude = GetInI(tracer, file, "STATION", "LONGITUDE", "");
        if (!s.Latitude.empty() || !s.Longitude.empty())
            break;
    }
    if (s.Latitude.empty() || s.Longitude.empty())
        return;
    // The settings hold the dotted form. The number of degree digits is passed along because a
    // latitude has two and a longitude three.
    s.Latitude = compactToDotted(s.Latitude, LatDegreeDigits);
    s.Longitude = compactToDotted(s.Longitude, LonDegreeDigits);
}

} // namespace

// Finds a path whose parts may differ in letter case from the names on disk, as happens with names
// from Windows on a case-sensitive file system. A path that exists as given is returned cleaned;
// otherwise it is rebuilt part by part from the root or the current folder. A part without a match
// gives an empty string.
QString existingIgnoringCase(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo::exists(clean))
        return clean;
    QString found = QDir::isAbsolutePath(clean) ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        const QDir dir(found);
        QString next = dir.filePath(part);
        // The exact spelling goes before any other, so where "Maps" and "MAPS" both exist the one
        // asked for is taken.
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

// Empty when the entry is absent or its file cannot be read; uiViewFallback then leaves the
// position empty.
QString uiViewProgramFolder(FailureHandler& failures, SettingsStore& store)
{
    std::string folder;
    continueOnFailure(failures,
                      [&] { folder = store.ReadSetting("Peak Systems", "UI-View32", "Program Folder", ""); });
    // The entry may hold a Windows path; a hand edit may leave blanks after "=".
    folder = std::string(trimmedBlanks(folder));
    std::ranges::replace(folder, '\\', '/');
    return pathOf(folder);
}

// Empty pieces are dropped, so doubled or trailing commas add no empty callsigns to the list.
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

namespace {

// Windows' Notepad saves "Unicode" as UTF-16, in which every other byte of a key is 0.
bool isUtf16(std::string_view text)
{
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

struct Utf16Text : Failure {
    explicit Utf16Text(const QString& path)
        : Failure(Failure::PathFileAccess, "Path/File access error: " + fileName(path) + " is UTF-16 text")
    {
    }
};

// The file as it is on disk; nullopt when there is none. Throws a Failure when it
// cannot be read, a Utf16Text when it is not 8-bit text.
std::optional<std::string> readStoreFile(const QString& path)
{
    std::optional<std::string> text = readTextFile(path);
    if (text && isUtf16(*text))
        throw Utf16Text(path);
    return text;
}

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::string heldName(const std::string& section, const std::string& key)
{
    return asciiUpper(section) + "\n" + asciiUpper(key);
}

} // namespace

SettingsStore::Document& SettingsStore::document(const std::string& application)
{
    const auto [at, added] = documents.try_emplace(application);
    Document& doc = at->second;
    if (added) {
        const QString path = fileOf(application);
        const std::string name = fileName(path);
        try {
            if (const auto text = readStoreFile(path))
                doc.ini = IniFile(*text);
        } catch (const Utf16Text& failure) {
            doc.readFailure = failure;
            doc.readProblem = name + " is saved as UTF-16 (\"Unicode\") text, which Kestrin cannot read. Save it "
                                     "again as UTF-8 or ANSI text, then start Kestrin again.";
        } catch (const Failure& failure) {
            doc.readFailure = failure;
            doc.readProblem = QFileInfo(path).isDir()
                                  ? name + " is a folder, not a file. Remove or rename it; Kestrin keeps its "
                                           "settings in a file of that name."
                                  : "Cannot read " + name + ". Check that this user may read it.";
        }
        if (doc.readFailure)
            told.push_back({doc.readProblem, {}});
        keepPrivate(application, doc);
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

// Looks without loading: the answer is empty until the application's file has been asked for, and
// also after a read that succeeded.
std::string SettingsStore::readProblem(const std::string& application) const
{
    const auto found = documents.find(application);
    return found == documents.end() ? std::string() : found->second.readProblem;
}

void SettingsStore::noteValue(const std::string& application, const std::string& section, const std::string& key,
                              const std::string& text, ValueProblem problem, const std::string& expected,
                              const std::string& used)
{
    const std::string line = fileName(fileOf(application)) + ": [" + section + "] " + key + "=" + text;
    // The file keeps the line: the operator may mean it for another version, or mend it by hand.
    switch (problem) {
    case ValueProblem::Unreadable:
        told.push_back({line + " cannot be used (it must be " + expected + "); the default " + used +
                            " is used. The line is kept as written.",
                        key});
        break;
    case ValueProblem::OutOfRange:
        told.push_back(
            {line + " is out of range (it must be " + expected + "); " + used + " is used. The line is kept as written.",
             key});
        break;
    case ValueProblem::NotAChoice:
        told.push_back({line + " cannot be used: it must be " + expected + ".", key, true, used});
        break;
    }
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

void SettingsStore::edit(Document& doc, Edit change)
{
    const auto same = std::ranges::find_if(doc.edits, [&](const Edit& e) {
        return sameName(e.section, change.section) && sameName(e.key, change.key);
    });
    if (same != doc.edits.end())
        *same = std::move(change);
    else
        doc.edits.push_back(std::move(change));
}

void SettingsStore::WriteSetting(const std::string& application, const std::string& section, const std::string& key,
                                 const std::string& text)
{
    Document& doc = document(application);
    if (doc.ini.setValue(section, key, text))
        edit(doc, {section, key, text, false});
}

void SettingsStore::completeSetting(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& text)
{
    Document& doc = document(application);
    if (!doc.ini.value(section, key) && doc.ini.setValue(section, key, text))
        edit(doc, {section, key, text, true});
}

void SettingsStore::holdSetting(const std::string& application, const std::string& section, const std::string& key,
                                const std::string& text)
{
    document(application).held[heldName(section, key)] = text;
}

bool SettingsStore::changedSinceHeld(const std::string& application, const std::string& section,
                                     const std::string& key, const std::string& text)
{
    const Document& doc = document(application);
    const auto found = doc.held.find(heldName(section, key));
    return found == doc.held.end() || found->second != text;
}

bool SettingsStore::hasSetting(const std::string& application, const std::string& section, const std::string& key)
{
    return document(application).ini.value(section, key).has_value();
}

namespace {

bool holdsSecret(const IniFile& ini)
{
    return std::ranges::any_of(SecretKeys, [&](const NamedKey& secret) {
        return !ini.value(secret.section, secret.key).value_or("").empty();
    });
}

// Why a write failed, in words that say what to do about it.
std::string writeProblem(const QString& path, const QSaveFile& file)
{
    const std::string reason = onFullDisk(QFileInfo(path).path()) ? std::string("the disk is full")
                                                                   : file.errorString().toStdString();
    return "Path/File access error: " + fileName(path) + ": " + reason;
}

} // namespace

void SettingsStore::keepPrivate(const std::string& application, const Document& doc)
{
    const QString path = fileOf(application);
    // Failing, the start-up checks tell of it.
    if (holdsSecret(doc.ini) && QFile::exists(path))
        QFile::setPermissions(path, OwnerOnly);
}

void SettingsStore::commit()
{
    for (auto& [application, doc] : documents) {
        const QString path = fileOf(application);
        if (doc.edits.empty()) {
            keepPrivate(application, doc);
            continue;
        }
        if (doc.readFailure)
            throw Failure(Failure::PathFileAccess,
                          "Path/File access error: " + fileName(path) + " could not be read, so it is left as it is");
        if (!QDir().mkpath(storeFolder))
            throw Failure(Failure::PathFileAccess, "Path/File access error: cannot create " + fileName(storeFolder));
        // The file as it is now, hand edits since the load included; gone, as the program last knew it.
        std::optional<std::string> onDisk;
        try {
            onDisk = readStoreFile(path);
        } catch (const Failure& failure) {
            throw Failure(Failure::PathFileAccess, std::string(failure.what()) + ", so it is left as it is");
        }
        IniFile merged(onDisk ? *onDisk : doc.ini.text());
        for (const Edit& e : doc.edits)
            if (!e.onlyIfAbsent || !merged.value(e.section, e.key))
                merged.setValue(e.section, e.key, e.text);
        const std::string text = merged.text();
        if (text != onDisk) {
            const auto size = static_cast<qint64>(text.size());
            QSaveFile file(path);
            // Unbuffered, a write cut short by a full disk shows in its count; through the
            // buffer, commit() would keep the cut file in place of the whole one.
            // Set on the new file before it takes the old one's place, so the key is never readable by others.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                (holdsSecret(merged) && !file.setPermissions(OwnerOnly)) || file.write(text.data(), size) != size ||
                !file.commit())
                throw Failure(Failure::PathFileAccess, writeProblem(path, file));
        }
        doc.ini = std::move(merged);
        doc.edits.clear();
        keepPrivate(application, doc);
    }
}

// Reads one value from a named INI file without the store and without keeping anything: the file
// is read and parsed at each call. A missing file, section or key gives strDefault, whereas a key
// with nothing after "=" gives an empty text.
std::string GetInI(const Tracer& tracer, const std::string& strFilename, const std::string& strApp,
                   const std::string& strKey, const std::string& strDefault)
{
    std::string result = strDefault;
    tracer.run("GetInI", [&] {
        if (const auto text = readTextFile(pathOf(strFilename)))
            if (const auto value = IniFile(*text).value(strApp, strKey))
                result = profileValue(*value);
    });
    // A result of 500 bytes or more is cut to 499, which leaves the buffer's last place for the
    // NUL. This applies to strDefault too.
    if (result.size() >= GetInIBufferLength)
        result.resize(GetInIBufferLength - 1);
    return result;
}

// Blanks around the callsign and letter case do not matter, but the rest must match whole: "
// n0call" is a placeholder, "N0CALL-1" is not.
bool isPlaceholderCallsign(std::string_view callsign)
{
    const std::string call = asciiUpper(trimBlanks(std::string(callsign)));
    return call == "NOCALL" || call == "N0CALL";
}

void LoadSettings(const StoredRecords& records, SettingsStore& store, const Tracer& tracer)
{
    // A step of the status window's creation, traced there as "Form_Load".
    tracer.passOver([&] {
        Loader load(tracer.handler(), store);
        DigiSettings& s = records.settings;
        load(KeysBeforeTables, s);
        // Half a position is no position: UI-View32 then supplies both.
        s.OwnPosition = !s.Latitude.empty() && !s.Longitude.empty();
        if (!s.OwnPosition) {
            s.Latitude.clear();
            s.Longitude.clear();
        }

        load.each(RuleKey, records.rules, TableSize);
        load.table(DigiFromSection, Order::ColumnByColumn, DigiFromColumnsBeforePorts, records.digiFrom);
        load.each(PortEnabledKey, records.portEnabled, StoredPorts);
        load.table(DigiFromSection, Order::ColumnByColumn, DigiFromColumnsAfterPorts, records.digiFrom);
        load.table(RegionSection, Order::RecordByRecord, RegionColumns, records.regions);

        uiViewFallback(tracer, store, s);

        load(KeysAfterTables, s);
        load.numbers(PortBaudKey, PortBaudRange, s.PortBaud, StoredPorts);
        load.each(BeaconKey, s.Beacons, TableSize);
        load.each(RouteKey, s.Routes, MaxRoutes);
        load.each(PortCallsignKey, s.PortCallsign, TableSize + 1);
        load.each(PortSubAliasKey, s.PortSubAlias, TableSize + 1);
        load.links(s.Links);

        // The rule that accepts everything; it reaches the store at the next save.
        if (records.rules[0].empty())
            records.rules[0] = "+*";
    });
}

DigiSettings settingsOfLink(const DigiSettings& station, const DigiSettings& link)
{
    DigiSettings merged = station;
    merged.Links.clear();
    for (const SettingKey& setting : SettingKeys)
        if (isLinkKey(setting.key))
            std::visit(
                [&](const auto& kind) {
                    if constexpr (requires { merged.*kind.member = link.*kind.member; })
                        merged.*kind.member = link.*kind.member;
                },
                setting.field);
    return merged;
}

bool SaveSettings(const StoredRecords& records, SettingsStore& store, FailureHandler& failures, std::string* why)
{
    bool saved = false;
    // A step of the status window's unload, traced there as "Form_Unload".
    continueOnFailure(failures, [&] {
        Saver save(store);
        save(KeysBeforeTables, records.settings);

        // Each table up to its last record in use: a hand-edited file stays as short as it was written.
        save.each(RuleKey, records.rules, TableSize, recordsInUse(records.rules, TableSize));
        const int digiFrom = recordsInUse(records.digiFrom, TableSize);
        save.table(DigiFromSection, Order::ColumnByColumn, DigiFromColumnsBeforePorts, records.digiFrom, digiFrom);
        save.each(PortEnabledKey, records.portEnabled, StoredPorts, recordsInUse(records.portEnabled, StoredPorts));
        save.table(DigiFromSection, Order::ColumnByColumn, DigiFromColumnsAfterPorts, records.digiFrom, digiFrom);

        save(KeysAfterTables, records.settings);
        save.numbers(PortBaudKey, PortBaudRange, records.settings.PortBaud, StoredPorts);
        save.each(BeaconKey, records.settings.Beacons, TableSize, 0); // only those the file has
        save.each(RouteKey, records.settings.Routes, MaxRoutes, recordsInUse(records.settings.Routes, MaxRoutes));
        save.table(RegionSection, Order::RecordByRecord, RegionColumns, records.regions,
                   recordsInUse(records.regions, TableSize));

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
