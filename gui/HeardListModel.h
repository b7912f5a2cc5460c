// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>

#include <vector>

namespace kestrin {

class HeardList;

// The heard list as the Dupe List's tree: a node per station, under it a node
// per frame with the frame's via path, under that one node with its data. The
// texts are read from the list in place; refresh() takes the list's new shape
// as a model reset, so a rebuild costs no nodes however many stations are heard.
class HeardListModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    // Each node's key, "A 0", "A 1", ... in the order a rebuild adds the nodes.
    static constexpr int KeyRole = Qt::UserRole;

    explicit HeardListModel(const HeardList& heard, QObject* parent = nullptr);

    void refresh();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct StationShape {
        int frames;   // frames shown under the station
        int firstKey; // the station node's key number
    };

    const HeardList& heard;
    std::vector<StationShape> stations; // as of the last refresh
};

} // namespace kestrin
