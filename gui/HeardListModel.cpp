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

// The station fills the bits above the low eight and the place fills those eight: station 3 with
// place 2 gives 3 * 256 + 2 = 770. A station with n frames uses places up to 2n, which must stay
// below 256, or they would run into the station's bits.
quintptr nodeId(size_t station, int place)
{
    return (static_cast<quintptr>(station) << PlaceBits) | static_cast<quintptr>(place);
}

// Drops the place bits: 770 gives station 3. An invalid index carries the id 0 and so reads as
// station 0, which is why callers test isValid() before they use the result.
size_t stationOf(const QModelIndex& index)
{
    return static_cast<size_t>(index.internalId() >> PlaceBits);
}

int placeOf(const QModelIndex& index)
{
    // The mask is 255, so 770 gives place 2.
    return static_cast<int>(index.internalId() & ((1u << PlaceBits) - 1));
}

// The frames shown for a station: those before the first without a via path.
int shownFrames(const HeardEntry& entry)
{
    // The first empty path ends the run even when later slots have one: paths "X", "", "Y" give 1.
    // With no empty path the whole array counts.
    const auto end = std::find_if(entry.Frames.begin(), entry.Frames.end(),
                                  [](const HeardFrame& frame) { return frame.Via.empty(); });
    return static_cast<int>(end - entry.Frames.begin());
}

QString timeOf(qint64 utcSeconds)
{
    // The time is local and carries no date, so the same hour on two days reads alike.
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toString(QStringLiteral("HH:mm:ss"));
}

QString ageOf(qint64 seconds)
{
    // A time ahead of the clock gives a negative age, shown with its sign.
    return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

HeardListModel::HeardListModel(const HeardList& heard, QObject* parent) : QAbstractItemModel(parent), heard(heard)
{
    // Takes over the list's counters with no rows, so that refresh() sees them unchanged and adds
    // the stations already heard as new rows.
    reset(0);
    refresh();
}

// Rebuilds the shapes of the first rows entries and takes both counters along, so the next
// refresh() compares against this state. Any index a view held is void afterwards.
void HeardListModel::reset(size_t rows)
{
    beginResetModel();
    stations.clear();
    renumberings = heard.renumberings();
    records = heard.records();
    // A station takes one key for itself and two per frame: stations with 2, 0 and 3 frames start
    // at keys 0, 5 and 6.
    int key = 0;
    for (size_t row = 0; row < rows; ++row) {
        const int frames = shownFrames(heard.entries()[row]);
        stations.push_back({frames, key});
        key += 1 + 2 * frames;
    }
    endResetModel();
}

// Brings one known station's rows in line with the list; row must be below stations.size(). The
// rows are added or removed first, so that index() accepts each frame reported after that.
void HeardListModel::follow(size_t row)
{
    StationShape& shape = stations[row];
    const int frames = shownFrames(heard.entries()[row]);
    const QModelIndex station = index(static_cast<int>(row), 0);
    if (frames > shape.frames) {
        // Qt's ranges include both ends: going from 1 frame to 3 announces rows 1 to 2. The count
        // changes between begin and end, since rowCount() and index() answer from it.
        beginInsertRows(station, shape.frames, frames - 1);
        shape.frames = frames;
        endInsertRows();
    } else if (frames < shape.frames) { // a direct frame took the oldest slot
        beginRemoveRows(station, frames, shape.frames - 1);
        shape.frames = frames;
        endRemoveRows();
    }
    // The slots written are those heard when the station last was; a view looks up each node it is
    // told of, so the others are left out.
    const HeardEntry& entry = heard.entries()[row];
    for (int f = 0; f < frames; ++f) {
        // Times are whole seconds, so two frames heard in the same second are both reported.
        if (entry.Frames[static_cast<size_t>(f)].Heard != entry.LastHeard)
            continue;
        const QModelIndex path = index(f, 0, station);
        const QModelIndex data = index(0, 0, path);
        emit dataChanged(path, path);
        emit dataChanged(data, data);
    }
}

// Rows that may have moved force a reset. Otherwise the known stations are followed first, then
// the keys are counted anew, and new stations come last because their keys continue that count.
void HeardListModel::refresh()
{
    const auto& entries = heard.entries();
    size_t rows = 0;
    // The first entry without a station name ends the used ones.
    if (!heard.isEmpty()) {
        while (rows < entries.size() && !entries[rows].Station.empty())
            ++rows;
    }
    if (rows < stations.size() || heard.renumberings() != renumberings) {
        reset(rows);
        return;
    }
    const size_t known = stations.size();
    // lastRecorded() names one station, enough when exactly one record was added. After several,
    // any known station may have changed, so all are followed. A station not yet known is left to
    // the insertion below.
    if (heard.records() == records + 1) {
        if (heard.lastRecorded() < known)
            follow(heard.lastRecorded());
    } else if (heard.records() != records) {
        for (size_t row = 0; row < known; ++row)
            follow(row);
    }
    records = heard.records();
    // The running keys move after a station that gained a frame; they are not shown, so they
    // change without a signal of their own.
    int key = 0;
    for (StationShape& shape : stations) {
        shape.firstKey = key;
        key += 1 + 2 * shape.frames;
    }
    if (rows > known) {
        // With 4 known stations and 6 now, rows 4 to 5 are announced. Their frames come with them
        // and need no signals of their own.
        beginInsertRows({}, static_cast<int>(known), static_cast<int>(rows) - 1);
        for (size_t row = known; row < rows; ++row) {
            const int frames = shownFrames(entries[row]);
            stations.push_back({frames, key});
            key += 1 + 2 * frames;
        }
        endInsertRows();
    }
}

// A station's children are the paths, a path's only child is its data, and data has none. Under
// station 2, row 1 is place 3, and its child is place 4.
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

// The row must be the one index() gave the parent, since Qt compares row, column and id. Place 4
// has place 3 as parent, at row (4 - 2) / 2 = 1.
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
    // With a first key of 5, the path of frame 1 (place 3) has the key "A 8".
    if (role == KeyRole)
        return QStringLiteral("A %1").arg(stations[station].firstKey + place);
    if (role != Qt::DisplayRole)
        return {};
    const HeardEntry& entry = heard.entries()[station];
    if (place == 0)
        return latin1Text(entry.Station);
    // Both places of a frame give its slot: 1 and 2 give 0, 3 and 4 give 1.
    const HeardFrame& frame = entry.Frames[static_cast<size_t>((place - 1) / 2)];
    return latin1Text(place % 2 == 1 ? frame.Via : frame.Data);
}

// The name holds its own copy of the station's text, so it outlasts changes to the list.
HeardListModel::NodeName HeardListModel::nameOf(const QModelIndex& index) const
{
    const size_t station = stationOf(index);
    if (!index.isValid() || station >= heard.entries().size())
        return {};
    return {station, heard.entries()[station].Station, placeOf(index)};
}

// The remembered row is tried first, and the stations are searched only when another one stands
// there.
QModelIndex HeardListModel::find(const NodeName& name) const
{
    size_t at = name.row;
    if (at >= stations.size() || heard.entries()[at].Station != name.station) {
        // Only the rows the model has told its views of are searched; reaching their end means the
        // station is gone.
        const auto shown = heard.entries().begin() + static_cast<std::ptrdiff_t>(stations.size());
        at = static_cast<size_t>(std::find_if(heard.entries().begin(), shown,
                                              [&](const HeardEntry& entry) { return entry.Station == name.station; }) -
                                 heard.entries().begin());
        if (at == stations.size())
            return {};
    }
    const int frames = stations[at].frames;
    if (name.place == 0)
        return createIndex(static_cast<int>(at), 0, nodeId(at, 0));
    // The last place is 2 * frames, so a frame no longer shown gives an invalid index.
    if (name.place < 0 || name.place > 2 * frames)
        return {};
    // Data is always row 0 of its path; the path at place 5 is row 2.
    const int row = name.place % 2 == 1 ? (name.place - 1) / 2 : 0;
    return createIndex(row, 0, nodeId(at, name.place));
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
    // The limit itself is inside the window: with dupe 30, an age of 30 is still dropped and 31 is
    // repeated. The age counts without its sign, so a clock set back measures the same distance.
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
