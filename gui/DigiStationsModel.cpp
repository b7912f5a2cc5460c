// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DigiStationsModel.h"

#include "base/DigiSettings.h"
#include "digipeater/DigiFromEditing.h"
#include "network/Coordinates.h"
#include "shell/Latin1Text.h"

#include <cmath>
#include <limits>

namespace kestrin {

namespace {

// Whole units, rounded down.
qlonglong whole(float value)
{
    // Rounding down keeps a bearing of 359.7 at 359, where rounding to the nearest would show 360.
    return static_cast<qlonglong>(std::floor(value));
}

} // namespace

// settings and the table inside digiFrom are held by reference, so both must outlive the model.
DigiStationsModel::DigiStationsModel(const DigiSettings& settings, DigiFromEditing& digiFrom, QObject* parent)
    : QAbstractTableModel(parent), settings(settings), editing(digiFrom), table(digiFrom.table())
{
    refresh();
}

// Call this after the table or the station's own position changes: the row count and the
// worked-out distances stay as they were until then.
void DigiStationsModel::refresh()
{
    int used = 0;
    // The first entry with an empty DigiFrom ends the list, so an entry behind such a gap gets no
    // row.
    while (static_cast<size_t>(used) < table.size() && !table[static_cast<size_t>(used)].DigiFrom.empty())
        ++used;
    if (used > rows) {
        // Rows are only added or removed at the end, whichever entry came or went; the dataChanged
        // below covers the contents that shifted. Going from 3 rows to 5 announces rows 3 to 4.
        // The count and bearings must change between the begin and end calls, because views may
        // ask for the new rows as soon as the insertion ends.
        beginInsertRows({}, rows, used - 1);
        rows = used;
        bearings.resize(static_cast<size_t>(rows));
        endInsertRows();
    } else if (used < rows) {
        beginRemoveRows({}, used, rows - 1);
        rows = used;
        bearings.resize(static_cast<size_t>(rows));
        endRemoveRows();
    }

    // Every distance is measured from the station, so its move makes all rows stale, even those
    // whose own position is unchanged.
    const bool stationMoved = settings.Latitude != stationLatitude || settings.Longitude != stationLongitude;
    stationLatitude = settings.Latitude;
    stationLongitude = settings.Longitude;
    const bool stationPlaced = !stationLatitude.empty() && !stationLongitude.empty();
    for (size_t row = 0; row < bearings.size(); ++row) {
        const DigiFromEntry& entry = table[row];
        Bearing& shown = bearings[row];
        // The cache belongs to the row, not the callsign: if another entry moves into this row,
        // its different position text forces a new calculation.
        if (!stationMoved && shown.workedOut && shown.latitude == entry.DigiFromLat &&
            shown.longitude == entry.DigiFromLon)
            continue;
        shown.workedOut = true;
        shown.latitude = entry.DigiFromLat;
        shown.longitude = entry.DigiFromLon;
        shown.distance.clear();
        shown.bearing.clear();
        // Clearing first leaves a row blank and sorted first when its entry or the station has
        // lost its position.
        shown.km = shown.degrees = Unknown;
        if (stationPlaced && !entry.DigiFromLat.empty() && !entry.DigiFromLon.empty()) {
            const DistanceAndBearing toStation = CalcDistToStation(settings, entry.DigiFromLat, entry.DigiFromLon);
            shown.km = whole(toStation.distance);
            shown.degrees = whole(toStation.bearing);
            shown.distance = QStringLiteral("%1 km").arg(shown.km);
            shown.bearing = QStringLiteral("%1\u00b0").arg(shown.degrees);
        }
    }
    // With no rows, index(rows - 1, ...) would be invalid, so nothing is emitted.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

int DigiStationsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : rows;
}

int DigiStationsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DigiStationsModel::text(size_t row, int column) const
{
    const DigiFromEntry& entry = table[row];
    switch (column) {
    case StationColumn: return latin1Text(entry.DigiFrom);
    case HeardColumn: return QString::number(entry.DigiHrdTime);
    case LatitudeColumn: return latin1Text(entry.DigiFromLat);
    case LongitudeColumn: return latin1Text(entry.DigiFromLon);
    case DistanceColumn: return bearings[row].distance;
    case BearingColumn: return bearings[row].bearing;
    case LastHeardColumn: return latin1Text(entry.DigiFromLast);
    case DigiingFromColumn: return latin1Text(entry.DigiingFrom);
    default: return {};
    }
}

QVariant DigiStationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows)
        return {};
    const auto row = static_cast<size_t>(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::CheckStateRole:
        // An empty answer here means no check box, so only the station column shows one.
        if (column != StationColumn)
            return {};
        return int(table[row].bDigiFrom ? Qt::Checked : Qt::Unchecked);
    // As text, "10 km" would sort before "9 km", so these columns hand over numbers.
    case SortRole:
        switch (column) {
        case HeardColumn: return qlonglong(table[row].DigiHrdTime);
        case DistanceColumn: return bearings[row].km;
        case BearingColumn: return bearings[row].degrees;
        default: return text(row, column);
        }
    default:
        return {};
    }
}

QVariant DigiStationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[ColumnCount] = {"Station",  "Heard",   "Latitude",   "Longitude",
                                                      "Distance", "Bearing", "Last Heard", "Digiing from"};
    // Row numbers and the other header roles are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(captions[section]);
}

Qt::ItemFlags DigiStationsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == StationColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool DigiStationsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An invalid index has column -1, so the column test turns it away too.
    if (role != Qt::CheckStateRole || index.column() != StationColumn || index.row() >= rows)
        return false;
    // The owner announces the change, and the refresh that follows shows it.
    editing.allowRepeatsThrough(table[static_cast<size_t>(index.row())].DigiFrom,
                                value.toInt() == Qt::Checked);
    return true;
}

} // namespace kestrin
