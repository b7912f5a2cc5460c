// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/HeardListModel.h"

#include <QWidget>

#include <vector>

class QTimer;
class QTreeView;
class QTreeWidget;

namespace kestrin {

struct Context;
class FrameHandler;

// "Dupe List": every station heard and, under each, the distinct frames
// recorded for it, their via paths and data; the selected node's details
// beside. The main window puts it in an MDI sub-window, deletes it on close,
// and has it follow the station's frames. A frame changes the tree in place and
// a rebuild puts back what the user opened, selected and scrolled to, so the
// tree can be read while frames come.
class frmDupeList final : public QWidget {
    Q_OBJECT

public:
    explicit frmDupeList(Context& ctx, QWidget* parent = nullptr);

    // Rebuilds the tree from the heard list.
    void UpdateDupeList();
    // Shows the selected node's details, its age as of now.
    void showDetails();
    // From now on the tree follows each frame the handler records, and only its frames.
    void follow(const FrameHandler& frames);

    QSize sizeHint() const override;

signals:
    // The window is being unloaded: the main window unchecks "Dupe List".
    void unloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void nodeExpanded(const QModelIndex& index, bool expanded);
    void keepViewState();
    void restoreViewState();
    void fitColumn();

    Context& ctx;
    HeardListModel* stations;
    QWidget* Splitter1;
    QTreeView* trvStations;
    QTreeWidget* lsvDetails;
    QTimer* fitLater;
    QMetaObject::Connection following;
    std::vector<HeardListModel::NodeName> expandedNodes; // in the order opened
    struct {
        HeardListModel::NodeName current;
        bool selected = false;
        int across = 0, down = 0;
    } kept; // over a rebuild: the current node as it became current, the scroll bars as the rebuild began
    bool loaded = true;
};

} // namespace kestrin
