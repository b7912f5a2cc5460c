#pragma once

#include <QWidget>

class QTreeWidget;

namespace kestrin {

struct Context;

// "Dupe List": every station heard and, under each, the distinct frames
// recorded for it, their via paths and data. The main window puts it in an MDI
// sub-window, deletes it on close, and calls UpdateDupeList while its "Dupe
// List" item is checked.
class frmDupeList final : public QWidget {
    Q_OBJECT

public:
    explicit frmDupeList(Context& ctx, QWidget* parent = nullptr);

    // Rebuilds the tree from the heard list.
    void UpdateDupeList();

    QSize sizeHint() const override;

    // Each node's key, "A 0", "A 1", ... in the order the nodes are added.
    static constexpr int KeyRole = Qt::UserRole;

signals:
    // The window is being unloaded: the main window unchecks "Dupe List".
    void unloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Context& ctx;
    QWidget* Splitter1;
    QTreeWidget* trvStations;
    QTreeWidget* lsvDetails;
    bool loaded = true;
};

} // namespace kestrin
