// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

class FailureHandler;
class SettingsStore;

// A UI-View32 map: the positions of its picture's corners in signed minutes,
// north and east positive, X the longitude and Y the latitude.
struct MapDefinition {
    float sTX = 0, sTY = 0; // top-left corner
    float sBX = 0, sBY = 0; // bottom-right corner
    std::string strMapFileName; // relative to the Maps folder
};

// Reads a map definition from the bytes of its file. Fails on a corner line
// without "," and on a picture name that would leave the Maps folder (an
// absolute path or ".." parts). Values the text ends before keep what they held.
bool parseINF(std::string_view text, MapDefinition& def);
// The same over a file; fails when the file cannot be read.
bool ReadINF(const QString& strINFFile, MapDefinition& def);

struct MapFiles {
    MapDefinition definition;
    QString picture; // the path of the picture file
};

// The definition strFile in the Maps folder of the UI-View32 installation
// the store names, whatever the letter case of the files; nullopt without
// an installation, without the file or when the definition fails.
std::optional<MapFiles> findMap(FailureHandler& failures, SettingsStore& store, const std::string& strFile);

// The linear stretch between picture pixels (from the top-left) and map
// positions in minutes. No other projection is applied. A map whose right
// edge lies west of its left one spans the 180th meridian: positions east of
// it come out as west longitudes, from -180 degrees on.
class MapFrame {
public:
    // nullopt when the corners share a latitude or a longitude, or the picture has no area.
    static std::optional<MapFrame> of(const MapDefinition& def, int width, int height);

    QPointF position(QPointF pixel) const;
    QPointF pixel(QPointF position) const;
    double minutesWide() const { return right - left; }
    double minutesHigh() const { return bottom - top; } // negative: y grows northwards

private:
    MapFrame(double left, double top, double right, double bottom, int width, int height);
    double left, top, right, bottom;
    int width, height;
};

} // namespace kestrin
