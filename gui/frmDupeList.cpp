// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDupeList.h"

#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "gui/HeardListModel.h"
#include "gui/Metrics.h"
#include "gui/SplitterHost.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <utility>

namespace kestrin {

frmDupeList::frmDupeList(Context& ctx, QWidget* parent)
    : QWidget(parent), ctx(ctx), stations(new HeardListModel(ctx.repeater.heard(), this))
{
    setObjectName(QStringLiteral("frmDupeList"));
    setWindowTitle(QStringLiteral("Dupe List"));

    Splitter1 = createSplitter(this, ctx.errorLog);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    trvStations = new QTreeView(this);
    trvStations->setObjectName(QStringLiteral("trvStations"));
    trvStations->setModel(stations);
    trvStations->setAccessibleName(QStringLiteral("Stations"));
    trvStations->setHeaderHidden(true);
    // Long paths and data scroll sideways instead of being cut short.
    trvStations->header()->setStretchLastSection(false);
    // The column is fitted to the rows in sight when a node opens, after a rebuild and a second after
    // a change, not on every frame: measuring on each frame cost more than the frame itself.
    trvStations->header()->setResizeContentsPrecision(0);
    trvStations->setUniformRowHeights(true);
    lsvDetails = new QTreeWidget(this);
    lsvDetails->setObjectName(QStringLiteral("lsvDetails"));
    lsvDetails->setAccessibleName(QStringLiteral("Details"));
    lsvDetails->setColumnCount(2);
    lsvDetails->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    lsvDetails->setRootIsDecorated(false);
    // A value as long as a frame's data wraps within the pane, so all of it is seen at once.
    lsvDetails->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lsvDetails->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lsvDetails->setWordWrap(true);
    lsvDetails->setTextElideMode(Qt::ElideNone);
    lsvDetails->setSelectionMode(QAbstractItemView::NoSelection);

    // A frame changes the tree in place and the view keeps its state itself; only a rebuild resets it.
    connect(stations, &QAbstractItemModel::modelAboutToBeReset, this, &frmDupeList::keepViewState);
    connect(stations, &QAbstractItemModel::modelReset, this, &frmDupeList::restoreViewState);
    // A longer text that came in place is fitted within a second, once for all the frames of that second.
    fitLater = new QTimer(this);
    fitLater->setSingleShot(true);
    fitLater->setInterval(1000);
    connect(fitLater, &QTimer::timeout, this, &frmDupeList::fitColumn);
    const auto fitSoon = [this] {
        if (!fitLater->isActive())
            fitLater->start();
    };
    connect(stations, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(stations, &QAbstractItemModel::dataChanged, this, fitSoon);
    connect(trvStations, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        nodeExpanded(index, true);
        fitColumn();
    });
    connect(trvStations, &QTreeView::collapsed, this, [this](const QModelIndex& index) { nodeExpanded(index, false); });
    // The current node is named when it becomes current: by the time a rebuild begins, stations may
    // have left the list already, and the row would name another.
    connect(trvStations->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                kept.current = stations->nameOf(current);
                kept.selected = current.isValid();
                showDetails();
            });

    Splitter1->setProperty("SplitterWidth", twipsToPixelsX(this, 50));
    Splitter1->setProperty("Child1", QVariant::fromValue<QWidget*>(trvStations));
    Splitter1->setProperty("Child2", QVariant::fromValue<QWidget*>(lsvDetails));
    Splitter1->setProperty("SplitPercent", 40); // the calls are short, the details long
    setFocusProxy(trvStations); // the keys go to the tree when the window is chosen
}

QSize frmDupeList::sizeHint() const
{
    // At 96 dpi a pixel is 15 twips, so this asks for 565 by 412 pixels.
    return twipsToPixels(this, 8475, 6180);
}

void frmDupeList::UpdateDupeList()
{
    stations->refresh();
    showDetails();
}

void frmDupeList::keepViewState()
{
    kept.across = trvStations->horizontalScrollBar()->value();
    kept.down = trvStations->verticalScrollBar()->value();
}

void frmDupeList::restoreViewState()
{
    // Each node opened again is kept again by nodeExpanded; one gone from the list is let go.
    for (const HeardListModel::NodeName& name : std::exchange(expandedNodes, {})) {
        if (const QModelIndex node = stations->find(name); node.isValid())
            trvStations->setExpanded(node, true);
    }
    if (kept.selected) {
        const QModelIndex node = stations->find(kept.current);
        if (node.isValid())
            trvStations->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    }
    trvStations->doItemsLayout(); // the scroll range of the rebuilt tree
    fitColumn();
    trvStations->horizontalScrollBar()->setValue(kept.across);
    trvStations->verticalScrollBar()->setValue(kept.down);
}

void frmDupeList::fitColumn()
{
    trvStations->resizeColumnToContents(0);
}

void frmDupeList::showDetails()
{
    lsvDetails->clear();
    for (const auto& [field, value] :
         stations->details(trvStations->currentIndex(), ctx.clock.utcSeconds(), ctx.settings.Dupe))
        lsvDetails->addTopLevelItem(new QTreeWidgetItem(QStringList{field, value}));
}

// Erases an earlier entry before adding one, so a node is listed at most once and the latest
// opened stands last.
void frmDupeList::nodeExpanded(const QModelIndex& index, bool expanded)
{
    const HeardListModel::NodeName name = stations->nameOf(index);
    const auto same = [&name](const HeardListModel::NodeName& other) {
        return other.row == name.row && other.place == name.place;
    };
    std::erase_if(expandedNodes, same);
    if (expanded)
        expandedNodes.push_back(name);
}

void frmDupeList::follow(const FrameHandler& frames)
{
    // On the first call the connection is still empty and this does nothing; later it stops the
    // reports of the previous handler.
    disconnect(following);
    following = connect(&frames, &FrameHandler::reported, this, [this](const FrameReport& report) {
        if (report.heardChanged)
            UpdateDupeList();
    });
    // Brings in what was recorded before the connection was made.
    UpdateDupeList();
}

void frmDupeList::showEvent(QShowEvent*)
{
    fitColumn();
}

void frmDupeList::resizeEvent(QResizeEvent*)
{
    // No layout manager is used, so the splitter is sized by hand.
    Splitter1->setGeometry(rect());
}

void frmDupeList::closeEvent(QCloseEvent* event)
{
    if (loaded) {
        loaded = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
