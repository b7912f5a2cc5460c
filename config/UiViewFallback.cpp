// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/UiViewFallback.h"

#include "config/IniFile.h"
#include "network/Coordinates.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kestrin {

namespace {

// Fills a missing station position from the ini files in another program's folder. uiViewFallback
// asks the store for that folder, tries two file names in it in turn, reads both coordinates
// through GetInI and rewrites them in dotted form. The folder and file names may differ in case
// from what is on disk, so each path is first resolved by existingIgnoringCase.
constexpr size_t GetInIBufferLength = 500; // the ini reader's buffer, its terminating NUL included

} // namespace

QString existingIgnoringCase(const QString& path)
{
    // An exact path wins at once; only a miss costs the walk through the folders below. An empty
    // answer means that some part had no match in any case.
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo::exists(clean))
        return clean;
    QString found = QDir::isAbsolutePath(clean) ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        const QDir dir(found);
        QString next = dir.filePath(part);
        // A part that exists as spelled is kept, otherwise the first entry equal to it ignoring
        // case is taken. With /opt/uiview on disk, /opt/UIVIEW keeps "opt" and then finds
        // "uiview".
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

QString uiViewProgramFolder(FailureHandler& failures, SettingsStore& store)
{
    std::string folder;
    continueOnFailure(failures,
                      [&] { folder = store.ReadSetting("Peak Systems", "UI-View32", "Program Folder", ""); });
    // The entry may hold a Windows path; a hand edit may leave blanks after "=".
    folder = std::string(trimmedBlanks(folder));
    // Only Windows reads a backslash as a separator: \Ham\UIVIEW has to become /Ham/UIVIEW before
    // it can be walked part by part.
    std::ranges::replace(folder, '\\', '/');
    return pathOf(folder);
}

std::string GetInI(const Tracer& tracer, const std::string& strFilename, const std::string& strApp,
                   const std::string& strKey, const std::string& strDefault)
{
    std::string result = strDefault;
    tracer.run("GetInI", [&] {
        if (const auto text = readTextFile(pathOf(strFilename)))
            if (const auto value = IniFile(*text).value(strApp, strKey))
                result = profileValue(*value);
    });
    // A value of 499 characters stays whole and one of 500 loses its last, as the NUL needs a
    // place. The default is cut by the same rule.
    if (result.size() >= GetInIBufferLength)
        result.resize(GetInIBufferLength - 1);
    return result;
}

void uiViewFallback(const Tracer& tracer, SettingsStore& store, DigiSettings& s)
{
    if (!s.Latitude.empty() && !s.Longitude.empty())
        return;
    const QString folder = uiViewProgramFolder(tracer.handler(), store);
    if (folder.isEmpty())
        return;

    // The first file that gives either coordinate ends the search. Both fields are assigned on
    // each pass, so the pair comes from one file and is never mixed from two.
    for (const QString& name : {QStringLiteral("UIview32.ini"), QStringLiteral("UIview.ini")}) {
        const QString plain = QDir(folder).filePath(name);
        const QString found = existingIgnoringCase(plain);
        // With no match on disk the plain path is passed on, and GetInI answers its empty default.
        const std::string file = fileName(found.isEmpty() ? plain : found);
        s.Latitude = GetInI(tracer, file, "STATION", "LATITUDE", "");
        s.Longitude = GetInI(tracer, file, "STATION", "LONGITUDE", "");
        if (!s.Latitude.empty() || !s.Longitude.empty())
            break;
    }
    if (s.Latitude.empty() || s.Longitude.empty())
        return;
    s.Latitude = compactToDotted(s.Latitude, LatDegreeDigits);
    s.Longitude = compactToDotted(s.Longitude, LonDegreeDigits);
}

} // namespace kestrin
