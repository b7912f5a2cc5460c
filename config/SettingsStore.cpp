// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsStore.h"

#include "base/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace kestrin {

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
                        key, false, {}, section});
        break;
    case ValueProblem::OutOfRange:
        told.push_back(
            {line + " is out of range (it must be " + expected + "); " + used + " is used. The line is kept as written.",
             key, false, {}, section});
        break;
    case ValueProblem::NotAChoice:
        told.push_back({line + " cannot be used: it must be " + expected + ".", key, true, used, section});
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

} // namespace kestrin
