// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDigiStations.h"

#include "base/UserMessages.h"
#include "digipeater/Context.h"
#include "gui/Metrics.h"
#include "network/Coordinates.h"
#include "shell/RowText.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kestrin {

namespace {

enum Column { StationColumn, HeardColumn, LatitudeColumn, LongitudeColumn, DistanceColumn, BearingColumn,
              LastHeardColumn, DigiingFromColumn, ColumnCount };

const char* const DeleteTitle = "Delete Digi Stations";

// Whole units, rounded down.
QString wholeText(float value)
{
    return QString::number(std::floor(value), 'f', 0);
}

// The counts and whole numbers compare as numbers, every other column as text.
class StationRow final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget()->sortColumn();
        if (column != HeardColumn && column != DistanceColumn && column != BearingColumn)
            return QTreeWidgetItem::operator<(other);
        return number(text(column)) < number(other.text(column));
    }

private:
    // An empty cell sorts before every number.
    static std::optional<qlonglong> number(const QString& text)
    {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
};

} // namespace

frmDigiStations::frmDigiStations(Context& ctx, DigiMessages& digiMessages, UserMessages& messages, QWidget* parent)
    : QWidget(parent), ctx(ctx), digiMessages(digiMessages), messages(messages)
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
        DigiMessages::RemoteCommand command;
    } remoteItems[] = {
        {"mnuRemoteDigiOff", "Turn Digi Off", DigiMessages::RemoteCommand::DigiOff},
        {"mnuRemoteDigiOn", "Trun Digi On", DigiMessages::RemoteCommand::DigiOn},
        {"mnuRemoteDigiShutdown", "Shutdown Digi", DigiMessages::RemoteCommand::Shutdown},
    };
    for (const auto& item : remoteItems) {
        QAction* action = mnuRightClick->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, [this, command = item.command] { sendRemoteCommand(command); });
    }

    lvDigiStations = new QTreeWidget(this);
    lvDigiStations->setObjectName(QStringLiteral("lvDigiStations"));
    lvDigiStations->setAccessibleName(QStringLiteral("Digi Stations"));
    lvDigiStations->setRootIsDecorated(false);
    lvDigiStations->setUniformRowHeights(true);
    lvDigiStations->setAllColumnsShowFocus(true);
    lvDigiStations->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDigiStations->setHeaderLabels({QStringLiteral("Station"), QStringLiteral("Heard"), QStringLiteral("Latitude"),
                                     QStringLiteral("Longitude"), QStringLiteral("Distance"), QStringLiteral("Bearing"),
                                     QStringLiteral("Last Heard"), QStringLiteral("Digiing from")});
    const int widthsTwips[ColumnCount] = {1400, 800, 1200, 1300, 1000, 1000, 2500, 3000};
    for (int column = 0; column < ColumnCount; ++column)
        lvDigiStations->setColumnWidth(column, twipsToPixelsX(this, widthsTwips[column]));
    QHeaderView* header = lvDigiStations->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false); // until the first click sorts
    connect(header, &QHeaderView::sectionClicked, this, &frmDigiStations::lvDigiStations_ColumnClick);
    connect(lvDigiStations, &QTreeWidget::itemChanged, this, &frmDigiStations::lvDigiStations_ItemCheck);
    lvDigiStations->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvDigiStations, &QWidget::customContextMenuRequested, this, &frmDigiStations::lvDigiStations_MouseUp);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(lvDigiStations);

    bDigiStationsOpen = true;
    UpdateDigiStationsWindow();
}

QSize frmDigiStations::sizeHint() const
{
    return twipsToPixels(this, 12600, 4300);
}

void frmDigiStations::UpdateDigiStationsWindow()
{
    refreshing = true;
    const DigiSettings& settings = ctx.settings;
    const bool stationPlaced = !settings.Latitude.empty() && !settings.Longitude.empty();
    const bool stationMoved = settings.Latitude != shownLatitude || settings.Longitude != shownLongitude;
    shownLatitude = settings.Latitude;
    shownLongitude = settings.Longitude;
    size_t used = 0;
    while (used < ctx.digiFrom.size() && !ctx.digiFrom[used].DigiFrom.empty())
        ++used;

    // The rows stay and only cells that changed are written: on a busy channel this runs for
    // every frame, and rows that stay also keep the selection a pop-up command needs.
    bool changed = rowOf.size() != used;
    while (rowOf.size() > used) {
        delete rowOf.back();
        rowOf.pop_back();
    }
    const auto cell = [&changed](QTreeWidgetItem& row, int column, const QString& text) {
        if (row.text(column) != text) {
            row.setText(column, text);
            changed = true;
        }
    };
    for (size_t i = 0; i < used; ++i) {
        if (i == rowOf.size()) {
            auto* row = new StationRow;
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            lvDigiStations->addTopLevelItem(row);
            rowOf.push_back(row);
        }
        QTreeWidgetItem& row = *rowOf[i];
        const DigiFromEntry& entry = ctx.digiFrom[i];
        cell(row, StationColumn, latin1Text(entry.DigiFrom));
        const Qt::CheckState checked = entry.bDigiFrom ? Qt::Checked : Qt::Unchecked;
        if (row.data(StationColumn, Qt::CheckStateRole).isNull() || row.checkState(StationColumn) != checked)
            row.setCheckState(StationColumn, checked);
        cell(row, HeardColumn, QString::number(entry.DigiHrdTime));
        const QString latitude = latin1Text(entry.DigiFromLat);
        const QString longitude = latin1Text(entry.DigiFromLon);
        // Distance and bearing are worked out again only when a position they come from changed.
        if (stationMoved || row.text(LatitudeColumn) != latitude || row.text(LongitudeColumn) != longitude) {
            cell(row, LatitudeColumn, latitude);
            cell(row, LongitudeColumn, longitude);
            QString distance;
            QString bearing;
            if (stationPlaced && !entry.DigiFromLat.empty() && !entry.DigiFromLon.empty()) {
                const DistanceAndBearing toStation =
                    CalcDistToStation(settings, entry.DigiFromLat, entry.DigiFromLon);
                distance = wholeText(toStation.distance);
                bearing = wholeText(toStation.bearing);
            }
            cell(row, DistanceColumn, distance);
            cell(row, BearingColumn, bearing);
        }
        cell(row, LastHeardColumn, latin1Text(entry.DigiFromLast));
        cell(row, DigiingFromColumn, latin1Text(entry.DigiingFrom));
    }
    if (changed && sortColumn >= 0)
        lvDigiStations->sortItems(sortColumn, sortOrder);
    refreshing = false;
}

void frmDigiStations::lvDigiStations_ColumnClick(int column)
{
    sortColumn = column;
    sortOrder = sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lvDigiStations->header()->setSortIndicatorShown(true);
    lvDigiStations->sortItems(sortColumn, sortOrder);
}

void frmDigiStations::lvDigiStations_ItemCheck(QTreeWidgetItem* item, int column)
{
    if (refreshing || column != StationColumn)
        return;
    if (DigiFromEntry* entry = findDigiFrom(ctx.digiFrom, latin1Bytes(item->text(StationColumn))))
        entry->bDigiFrom = item->checkState(StationColumn) == Qt::Checked;
}

void frmDigiStations::lvDigiStations_MouseUp(const QPoint& position)
{
    mnuRightClick->popup(lvDigiStations->viewport()->mapToGlobal(position));
}

void frmDigiStations::sendRemoteCommand(DigiMessages::RemoteCommand command)
{
    const QList<QTreeWidgetItem*> selected = lvDigiStations->selectedItems();
    if (selected.isEmpty())
        return;
    digiMessages.SendRemoteCommand(latin1Bytes(selected.first()->text(StationColumn)), command);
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
    clearDigiFromTable(ctx.digiFrom);
    UpdateDigiStationsWindow();
}

void frmDigiStations::menuOptionsResetCounters_Click()
{
    const QPointer<frmDigiStations> self(this);
    if (!messages.ask(DeleteTitle, "Are you sure you wish to reset the Digi Stations counters.",
                      UserMessages::Icon::Question) ||
        !self)
        return;
    resetDigiFromCounters(ctx.digiFrom);
    UpdateDigiStationsWindow();
}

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
    auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!subWindow)
        return;
    connect(subWindow, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                    UpdateDigiStationsWindow();
            });
}

void frmDigiStations::closeEvent(QCloseEvent* event)
{
    if (bDigiStationsOpen) {
        bDigiStationsOpen = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
