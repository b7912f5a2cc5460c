// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/HeardListModel.h"

#include "engine/HeardList.h"
#include "shell/RowText.h"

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

} // namespace kestrin
