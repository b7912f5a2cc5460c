// SPDX-License-Identifier: GPL-3.0-or-later
// LoadSettings and SaveSettings: every key of the settings table, read into its
// record and written back, in the order of the file.
#include "config/SettingsStore.h"

#include "config/SettingValues.h"
#include "config/UiViewFallback.h"

#include <algorithm>
#include <type_traits>

namespace kestrin {

namespace {

using namespace setting_values;

constexpr const char* Application = "Kestrin";

std::string indexed(const char* prefix, int n)
{
    return std::string(prefix) + " " + std::to_string(n);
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
    for (int n = size; n > 0; --n)
        if (inUse(table[n - 1]))
            return n;
    return 0;
}

// How a file has a table's keys: "DigiFrom 0".."DigiFrom 100", then the next
// column; or "RegionStartX 0".."RegiondEnabled 0", then the next record.
enum class Order { ColumnByColumn, RecordByRecord };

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

} // namespace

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
