// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/HeardListModel.h"

#include "engine/HeardList.h"
#include "shell/Latin1Text.h"

#include <QDateTime>

#include <algorithm>

namespace kestrin {

namespace {

// A node's internal id: the station's index, and the node's place within the
// station's nodes (0 the station, 1 + 2f the path of frame f, 2 + 2f its data),
// which is also its key's distance from the station's key.
constexpr int PlaceBits = 8;

quintptr nodeId(size_t station, int place)
{
    return (static_cast<quintptr>(station) << PlaceBits) | static_cast<quintptr>(place);
}

size_t stationOf(const QModelIndex& index)
{
    return static_cast<size_t>(index.internalId() >> PlaceBits);
}

int placeOf(const QModelIndex& index)
{
    return static_cast<int>(index.internalId() & ((1u << PlaceBits) - 1));
}

// The frames shown for a station: those before the first without a via path.
int shownFrames(const HeardEntry& entry)
{
    const auto end = std::find_if(entry.Frames.begin(), entry.Frames.end(),
                                  [](const HeardFrame& frame) { return frame.Via.empty(); });
    return static_cast<int>(end - entry.Frames.begin());
}

QString timeOf(qint64 utcSeconds)
{
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toString(QStringLiteral("HH:mm:ss"));
}

QString ageOf(qint64 seconds)
{
    return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

HeardListModel::HeardListModel(const HeardList& heard, QObject* parent) : QAbstractItemModel(parent), heard(heard)
{
    refresh();
}

void HeardListModel::refresh()
{
    beginResetModel();
    stations.clear();
    if (!heard.isEmpty()) {
        int key = 0;
        for (const HeardEntry& entry : heard.entries()) {
            if (entry.Station.empty())
                break;
            const int frames = shownFrames(entry);
            stations.push_back({frames, key});
            key += 1 + 2 * frames;
        }
    }
    endResetModel();
}

QModelIndex HeardListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return static_cast<size_t>(row) < stations.size() ? createIndex(row, 0, nodeId(static_cast<size_t>(row), 0))
                                                           : QModelIndex();
    const size_t station = stationOf(parent);
    const int place = placeOf(parent);
    if (place == 0)
        return row < stations[station].frames ? createIndex(row, 0, nodeId(station, 1 + 2 * row)) : QModelIndex();
    if (place % 2 == 1 && row == 0)
        return createIndex(0, 0, nodeId(station, place + 1));
    return {};
}

QModelIndex HeardListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const size_t station = stationOf(child);
    const int place = placeOf(child);
    if (place == 0)
        return {};
    if (place % 2 == 1)
        return createIndex(static_cast<int>(station), 0, nodeId(station, 0));
    return createIndex((place - 2) / 2, 0, nodeId(station, place - 1));
}

int HeardListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(stations.size());
    if (parent.column() != 0)
        return 0;
    const int place = placeOf(parent);
    if (place == 0)
        return stations[stationOf(parent)].frames;
    return place % 2 == 1 ? 1 : 0;
}

int HeardListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant HeardListModel::data(const QModelIndex& index, int role) const
{
    const size_t station = stationOf(index);
    if (!index.isValid() || station >= heard.entries().size())
        return {};
    const int place = placeOf(index);
    if (role == KeyRole)
        return QStringLiteral("A %1").arg(stations[station].firstKey + place);
    if (role != Qt::DisplayRole)
        return {};
    const HeardEntry& entry = heard.entries()[station];
    if (place == 0)
        return latin1Text(entry.Station);
    const HeardFrame& frame = entry.Frames[static_cast<size_t>((place - 1) / 2)];
    return latin1Text(place % 2 == 1 ? frame.Via : frame.Data);
}

HeardListModel::NodeName HeardListModel::nameOf(const QModelIndex& index) const
{
    const size_t station = stationOf(index);
    if (!index.isValid() || station >= heard.entries().size())
        return {};
    return {station, heard.entries()[station].Station, placeOf(index)};
}

QModelIndex HeardListModel::find(const NodeName& name) const
{
    if (name.row >= stations.size() || heard.entries()[name.row].Station != name.station)
        return {};
    const int frames = stations[name.row].frames;
    if (name.place == 0)
        return createIndex(static_cast<int>(name.row), 0, nodeId(name.row, 0));
    if (name.place < 0 || name.place > 2 * frames)
        return {};
    const int row = name.place % 2 == 1 ? (name.place - 1) / 2 : 0;
    return createIndex(row, 0, nodeId(name.row, name.place));
}

std::vector<std::pair<QString, QString>> HeardListModel::details(const QModelIndex& index, qint64 now,
                                                                 int dupe) const
{
    const size_t station = stationOf(index);
    if (!index.isValid() || station >= stations.size())
        return {};
    const HeardEntry& entry = heard.entries()[station];
    const int place = placeOf(index);
    std::vector<std::pair<QString, QString>> rows{{QStringLiteral("Station"), latin1Text(entry.Station)}};
    if (place == 0) {
        rows.push_back({QStringLiteral("Frames"), QString::number(stations[station].frames)});
        rows.push_back({QStringLiteral("Last heard"), timeOf(entry.LastHeard)});
        rows.push_back({QStringLiteral("Age"), ageOf(now - entry.LastHeard)});
        return rows;
    }
    const HeardFrame& frame = entry.Frames[static_cast<size_t>((place - 1) / 2)];
    const qint64 age = now - frame.Heard;
    // Only the station's last frame is held against a copy; it is the one heard when the station was.
    const bool last = frame.Heard == entry.LastHeard && entry.Key.ends_with(frame.Data);
    const QString window = QStringLiteral("%1 s: ").arg(dupe);
    const QString copy = !last                      ? QStringLiteral("a later frame came, a copy now is repeated")
                         : std::llabs(age) <= dupe ? QStringLiteral("a copy now is dropped as a duplicate")
                                                   : QStringLiteral("over, a copy now is repeated");
    rows.push_back({QStringLiteral("Path"), latin1Text(frame.Via)});
    rows.push_back({QStringLiteral("Data"), latin1Text(frame.Data)});
    rows.push_back({QStringLiteral("Heard"), timeOf(frame.Heard)});
    rows.push_back({QStringLiteral("Age"), ageOf(age)});
    rows.push_back({QStringLiteral("Duplicate window"), window + copy});
    return rows;
}

} // namespace kestrin
