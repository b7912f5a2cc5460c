// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>

#include <string>
#include <utility>
#include <vector>

namespace kestrin {

class HeardList;

// The heard list as the Dupe List's tree: a node per station, under it a node
// per frame with the frame's via path, under that one node with its data. The
// texts are read from the list in place, so a rebuild costs no nodes however
// many stations are heard. refresh() tells a view only what changed: rows
// added at the end or under a station, and the texts of the stations just
// heard. Only when stations left the list or it started anew is it a reset,
// since the rows then moved.
class HeardListModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    // Each node's key, "A 0", "A 1", ... in the order a rebuild adds the nodes.
    static constexpr int KeyRole = Qt::UserRole;

    explicit HeardListModel(const HeardList& heard, QObject* parent = nullptr);

    void refresh();

    // A node as it is found again after a refresh: by its station and its place
    // under the station, for the running keys move when an earlier station gains
    // a frame, and the station's row moves when earlier ones leave the list.
    struct NodeName {
        size_t row = 0;
        std::string station;
        int place = 0; // 0 the station, 1 + 2f the path of frame f, 2 + 2f its data
    };
    NodeName nameOf(const QModelIndex& index) const;
    QModelIndex find(const NodeName& name) const; // invalid when the node is gone

    // What the details pane shows of a node, as (field, value) rows: for a frame
    // its station, path, data, when it was heard and its age against the
    // duplicate window of dupe seconds; for a station its last frame's time.
    std::vector<std::pair<QString, QString>> details(const QModelIndex& index, qint64 now, int dupe) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct StationShape {
        int frames;       // frames shown under the station
        int firstKey;     // the station node's key number
    };
    void reset(size_t rows);
    void follow(size_t row); // the station's frames as they are now

    const HeardList& heard;
    std::vector<StationShape> stations; // as of the last refresh
    uint64_t renumberings = 0;          // the list's, as of the last refresh
    uint64_t records = 0;               // the same
};

} // namespace kestrin
