// SPDX-License-Identifier: GPL-3.0-or-later
#include "regions/MapDefinition.h"

#include "base/Text.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "network/Coordinates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kestrin {

namespace {

// Line ends as Windows text files have them: CR LF, or LF or CR alone.
// A line end at the very end of the text starts no further line.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    // Visit returns false to stop early. Empty lines in between are visited too: "a\r\n\nb\n"
    // gives "a", "" and "b".
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        if (!visit(text.substr(0, end)) || end == std::string_view::npos)
            return;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crLf ? 2 : 1));
    }
}

// Absolute ("/x", "\x", "C:x"), one of Qt's resource paths (":x", absolute
// to QDir), or climbing out with "..".
bool leavesFolder(const std::string& name)
{
    if (name.starts_with('/') || name.starts_with('\\') || name.starts_with(':') ||
        (name.size() > 1 && name[1] == ':'))
        return true;
    // Compares whole parts between separators of either kind, so "Sub\..\x" is refused while
    // "a..b" passes.
    std::string_view rest = name;
    while (true) {
        const auto end = rest.find_first_of("/\\");
        if (rest.substr(0, end) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 1);
    }
}

} // namespace

// Takes the first three lines that do not start with ";": top-left corner, bottom-right corner,
// picture name. Blank lines count as one of them. Since def is filled as the lines come, a failure
// can leave it partly changed.
bool parseINF(std::string_view text, MapDefinition& def)
{
    int counted = 0;
    bool ok = true;
    forEachLine(text, [&](std::string_view raw) {
        if (raw.starts_with(';'))
            return true;
        const std::string line = trimBlanks(std::string(raw));
        if (counted < 2) {
            float& x = counted == 0 ? def.sTX : def.sBX;
            float& y = counted == 0 ? def.sTY : def.sBY;
            ok = ExtractPos(asciiUpper(line), x, y);
        } else {
            // "Europe" becomes "Europe.bmp"; a name with a dot in it stays as written. The check
            // comes after this, on the name that will be used.
            def.strMapFileName = line.find('.') == std::string::npos ? line + ".bmp" : line;
            ok = !leavesFolder(def.strMapFileName);
        }
        // Stops at the first line that fails, or after the third; whatever follows is not read.
        return ok && ++counted < 3;
    });
    return ok;
}

bool ReadINF(const QString& strINFFile, MapDefinition& def)
{
    std::optional<std::string> text;
    try {
        text = readTextFile(strINFFile);
    } catch (const Failure&) {
        return false;
    }
    return text && parseINF(*text, def);
}

std::optional<MapFiles> findMap(FailureHandler& failures, SettingsStore& store, const std::string& strFile)
{
    const QString folder = uiViewProgramFolder(failures, store);
    if (folder.isEmpty())
        return std::nullopt;
    const QString definition = existingIgnoringCase(QDir(folder).filePath(QStringLiteral("Maps/") +
                                                                         QString::fromStdString(strFile)));
    MapFiles map;
    if (definition.isEmpty() || !ReadINF(definition, map.definition))
        return std::nullopt;
    // The name may be a Windows path below the Maps folder, "Sub\Map.bmp".
    QString name = QFile::decodeName(QByteArray::fromStdString(map.definition.strMapFileName));
    // Must come before the name is joined to the folder, as "\" separates no folders on Linux.
    // parseINF has already refused ".." between either kind of separator.
    name.replace(u'\\', u'/');
    const QString plain = QFileInfo(definition).dir().filePath(name);
    const QString found = existingIgnoringCase(plain);
    // Without a match the path is kept as the definition gives it, so picture can name a file that
    // does not exist.
    map.picture = found.isEmpty() ? plain : found;
    return map;
}

MapFrame::MapFrame(double left, double top, double right, double bottom, int width, int height)
    : left(left), top(top), right(right), bottom(bottom), width(width), height(height)
{
}

namespace {

constexpr double HalfTurn = 180 * 60, Turn = 2 * HalfTurn; // minutes of longitude

} // namespace

// A left edge of 10200 (170 degrees east) and a right one of -10200 give right = 11400, so the
// frame is 1200 minutes wide instead of -20400.
std::optional<MapFrame> MapFrame::of(const MapDefinition& def, int width, int height)
{
    // Across the meridian the right edge is counted on past 180 degrees east.
    const double right = def.sBX < def.sTX ? def.sBX + Turn : def.sBX;
    const MapFrame frame(def.sTX, def.sTY, right, def.sBY, width, height);
    const double wide = frame.minutesWide(), high = frame.minutesHigh();
    // These are the divisors of position() and pixel(), so none may be zero. NaN is not equal to 0
    // and needs the isfinite test.
    if (width <= 0 || height <= 0 || wide == 0 || high == 0 || !std::isfinite(wide) || !std::isfinite(high))
        return std::nullopt;
    return frame;
}

// On that 1200 minute frame, 600 pixels wide, pixel 500 is 10200 + 1000 = 11200, past the
// meridian, and comes out as -10400.
QPointF MapFrame::position(QPointF pixel) const
{
    double x = left + pixel.x() * (right - left) / width;
    if (x > HalfTurn)
        x -= Turn;
    return {x, top + pixel.y() * (bottom - top) / height};
}

// The inverse of position(): on the same frame -10400 is lifted back to 11200 and gives pixel 500.
// On a map that does not cross the meridian, a longitude west of the left edge is not shifted and
// gives a negative pixel.
QPointF MapFrame::pixel(QPointF position) const
{
    double x = position.x();
    if (right > HalfTurn && x < left)
        x += Turn;
    return {(x - left) * width / (right - left), (position.y() - top) * height / (bottom - top)};
}

} // namespace kestrin
