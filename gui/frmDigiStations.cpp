// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDigiStations.h"

#include "base/UserMessages.h"
#include "digipeater/DigiFromEditing.h"
#include "digipeater/FrameHandler.h"
#include "gui/DigiStationsModel.h"
#include "gui/Metrics.h"
#include "shell/Latin1Text.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// Shows the digi stations in a sortable list and lets the user clear them, reset their counters or
// send a command to the selected one. Rows come from a model read through a sort proxy. Frame
// reports, edits to the station table and activation of the window all lead to
// UpdateDigiStationsWindow, which refreshes the model while the open flag is set. Menu actions
// that lose something ask first, then act through digiFrom or remote. Closing clears the flag and
// announces it once.
const char* const DeleteTitle = "Delete Digi Stations";

} // namespace

frmDigiStations::frmDigiStations(const DigiSettings& settings, const FrameHandler& frames, DigiFromEditing& digiFrom,
                                 RemoteCommands& remote, UserMessages& messages, QWidget* parent)
    : QWidget(parent), digiFrom(digiFrom), remote(remote), messages(messages),
      stations(new DigiStationsModel(settings, digiFrom, this)), sorted(new QSortFilterProxyModel(this))
{
    setObjectName(QStringLiteral("frmDigiStations"));
    setWindowTitle(QStringLiteral("Digi Stations"));

    auto* menuBar = new QMenuBar(this);
    QMenu* menuOptions = menuBar->addMenu(QStringLiteral("&Options"));
    menuOptions->setObjectName(QStringLiteral("menuOptions"));
    QAction* menuOptionsReset = menuOptions->addAction(QStringLiteral("&Clear All Stations..."));
    menuOptionsReset->setObjectName(QStringLiteral("menuOptionsReset"));
    connect(menuOptionsReset, &QAction::triggered, this, &frmDigiStations::menuOptionsReset_Click);
    QAction* menuOptionsResetCounters = menuOptions->addAction(QStringLiteral("&Reset Station Counters..."));
    menuOptionsResetCounters->setObjectName(QStringLiteral("menuOptionsResetCounters"));
    connect(menuOptionsResetCounters, &QAction::triggered, this, &frmDigiStations::menuOptionsResetCounters_Click);

    mnuRightClick = new QMenu(QStringLiteral("Right Click"), this);
    mnuRightClick->setObjectName(QStringLiteral("mnuRightClick"));
    const struct {
        const char* name;
        const char* caption;
        RemoteCommands::RemoteCommand command;
    } remoteItems[] = {
        {"mnuRemoteDigiOff", "Turn Digi Off", RemoteCommands::RemoteCommand::DigiOff},
        {"mnuRemoteDigiOn", "Trun Digi On", RemoteCommands::RemoteCommand::DigiOn},
        {"mnuRemoteDigiShutdown", "Shutdown Digi", RemoteCommands::RemoteCommand::Shutdown},
    };
    for (const auto& item : remoteItems) {
        QAction* action = mnuRightClick->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, [this, command = item.command] { sendRemoteCommand(command); });
    }

    // Sorted on a header click only; until then the rows keep the table's order.
    sorted->setSourceModel(stations);
    sorted->setSortRole(DigiStationsModel::SortRole);
    lvDigiStations = new QTreeView(this);
    lvDigiStations->setObjectName(QStringLiteral("lvDigiStations"));
    lvDigiStations->setAccessibleName(QStringLiteral("Digi Stations"));
    lvDigiStations->setModel(sorted);
    lvDigiStations->setRootIsDecorated(false);
    lvDigiStations->setUniformRowHeights(true);
    lvDigiStations->setAllColumnsShowFocus(true);
    lvDigiStations->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = lvDigiStations->header();
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false); // until the first click sorts
    connect(header, &QHeaderView::sectionClicked, this, &frmDigiStations::lvDigiStations_ColumnClick);
    // The last column takes what is left whenever the window resizes: only a drag of another counts.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        sizedByOperator = sizedByOperator || (!fitting && column != DigiStationsModel::ColumnCount - 1);
    });
    lvDigiStations->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvDigiStations, &QWidget::customContextMenuRequested, this, &frmDigiStations::lvDigiStations_MouseUp);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(lvDigiStations);
    setFocusProxy(lvDigiStations); // the keys go to the list when the window is chosen

    connect(&frames, &FrameHandler::reported, this, [this](const FrameReport& report) {
        if (report.digiFromChanged)
            UpdateDigiStationsWindow();
    });
    connect(&digiFrom, &DigiFromEditing::changed, this, &frmDigiStations::UpdateDigiStationsWindow);
    bDigiStationsOpen = true;
    fitColumnsLater();
}

QSize frmDigiStations::sizeHint() const
{
    // The designed column widths add up to 12200 twips, so 12600 leaves 400 to spare unless
    // headings have widened some columns.
    return twipsToPixels(this, 12600, 4300);
}

void frmDigiStations::UpdateDigiStationsWindow()
{
    if (!bDigiStationsOpen)
        return;
    stations->refresh();
    fitColumnsLater();
}

// Once for a burst of frames, when the event loop is back: a tiled window is too narrow for fixed widths.
void frmDigiStations::fitColumnsLater()
{
    if (fitPending)
        return;
    fitPending = true;
    QMetaObject::invokeMethod(this, &frmDigiStations::fitColumns, Qt::QueuedConnection);
}

// Each column as wide as its heading and the texts in view, and no wider.
void frmDigiStations::fitColumns()
{
    fitPending = false;
    if (sizedByOperator)
        return;
    fitting = true;
    for (int column = 0; column < DigiStationsModel::ColumnCount; ++column)
        lvDigiStations->resizeColumnToContents(column);
    fitting = false;
}

void frmDigiStations::lvDigiStations_ColumnClick(int column)
{
    // One direction is shared by all columns and flips on each click: after an ascending sort on
    // column 0, a click on column 2 sorts that one descending.
    sortOrder = sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView* header = lvDigiStations->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sortOrder);
    // Only the proxy is reordered; the model's rows stay where they are.
    sorted->sort(column, sortOrder);
}

void frmDigiStations::lvDigiStations_MouseUp(const QPoint& position)
{
    // For a scrolling view the position is relative to the viewport, not to the widget with its
    // header, so it is mapped from there.
    mnuRightClick->popup(lvDigiStations->viewport()->mapToGlobal(position));
}

void frmDigiStations::sendRemoteCommand(RemoteCommands::RemoteCommand command)
{
    // The menu can also open with no row selected, and then nothing is sent. The indexes belong to
    // the proxy, so they match the order on screen.
    const QModelIndexList selected = lvDigiStations->selectionModel()->selectedRows(DigiStationsModel::StationColumn);
    if (selected.isEmpty())
        return;
    // Copied out before the question below, so a refresh while it is open cannot change which
    // station gets the command.
    const std::string target = latin1Bytes(selected.first().data().toString());
    // Off and on undo each other from here; a shutdown ends the other program, and
    // an unattended site then needs a visit.
    if (command == RemoteCommands::RemoteCommand::Shutdown) {
        // Becomes null if the window is destroyed while the question is open. It is tested after
        // ask returns, since remote is a member and must not be touched then.
        const QPointer<frmDigiStations> self(this);
        if (!messages.ask("Shutdown Digi",
                          "Are you sure you wish to shutdown the digi " + target +
                              ". Its program will stop and can only be started again at the digi itself.",
                          UserMessages::Icon::Question) ||
            !self)
            return;
    }
    remote.SendRemoteCommand(target, command);
}

void frmDigiStations::menuOptionsReset_Click()
{
    // The question runs its own event loop, in which a remote shutdown can close this window.
    const QPointer<frmDigiStations> self(this);
    if (!messages.ask(DeleteTitle,
                      "Are you sure you wish to reset the Digi Stations list. This will remove all digi stations from "
                      "the list",
                      UserMessages::Icon::Question) ||
        !self)
        return;
    // Reached through this object, hence only after the guard has shown that the window still
    // exists.
    digiFrom.clearAll();
}

void frmDigiStations::menuOptionsResetCounters_Click()
{
    // Needed for the same reason as in menuOptionsReset_Click: the window may be gone when the
    // answer comes.
    const QPointer<frmDigiStations> self(this);
    if (!messages.ask(DeleteTitle, "Are you sure you wish to reset the Digi Stations counters.",
                      UserMessages::Icon::Question) ||
        !self)
        return;
    digiFrom.resetCounters();
}

// Covers both ways the window can be shown. Being placed in a sub-window arrives as ParentChange;
// as a top-level window it gets WindowActivate directly. Qt also sends WindowActivate to child
// widgets, so isWindow() keeps an embedded window from refreshing whenever the main window is
// activated. The base class still handles every event.
bool frmDigiStations::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        followSubWindowActivation();
    else if (event->type() == QEvent::WindowActivate && isWindow())
        UpdateDigiStationsWindow();
    return QWidget::event(event);
}

// Inside the main window the sub-window, not this widget, is what gets activated.
void frmDigiStations::followSubWindowActivation()
{
    // Gives null for no parent or for one of another kind, and then there is nothing to follow.
    auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!subWindow)
        return;
    connect(subWindow, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // The signal also reports changes such as maximizing. Going from inactive to
                // active refreshes; going from active to active and maximized does not.
                if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                    UpdateDigiStationsWindow();
            });
}

// The flag is cleared before the signal goes out, so a receiver that triggers an update finds the
// window already closed. A second close event emits nothing more. The close itself is accepted
// each time.
void frmDigiStations::closeEvent(QCloseEvent* event)
{
    if (bDigiStationsOpen) {
        bDigiStationsOpen = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
