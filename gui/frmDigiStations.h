// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/DigiMessages.h"

#include <QWidget>

class QMenu;
class QSortFilterProxyModel;
class QTreeView;

namespace kestrin {

struct DigiSettings;
class DigiFromEditing;
class DigiStationsModel;
class FrameHandler;
class UserMessages;

// "Digi Stations": the digi-from table as a list. The row check boxes choose
// the digipeaters repeated through; the Options menu clears the table or its
// counters; the pop-up menu sends remote commands to the selected digipeater.
// It follows the frames that change the table and the table's edits.
// The main window puts it in an MDI sub-window and deletes it on close.
class frmDigiStations final : public QWidget {
    Q_OBJECT

public:
    frmDigiStations(const DigiSettings& settings, const FrameHandler& frames, DigiFromEditing& digiFrom,
                    RemoteCommands& remote, UserMessages& messages, QWidget* parent = nullptr);

    // Shows the table as it is now.
    void UpdateDigiStationsWindow();

    bool bDigiStationsOpen = false;

    QSize sizeHint() const override;

signals:
    // The window is being unloaded: the main window unchecks "Digi Stations".
    void unloaded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void lvDigiStations_ColumnClick(int column);
    void lvDigiStations_MouseUp(const QPoint& position);
    void menuOptionsReset_Click();
    void menuOptionsResetCounters_Click();
    void sendRemoteCommand(RemoteCommands::RemoteCommand command);
    void followSubWindowActivation();
    void fitColumnsLater();
    void fitColumns();

    DigiFromEditing& digiFrom;
    RemoteCommands& remote;
    UserMessages& messages;

    DigiStationsModel* stations;
    QSortFilterProxyModel* sorted;
    QTreeView* lvDigiStations;
    QMenu* mnuRightClick;
    bool fitPending = false;
    bool fitting = false;
    bool sizedByOperator = false; // a column the operator dragged keeps its width
    Qt::SortOrder sortOrder = Qt::DescendingOrder; // the first click flips it to ascending
};

} // namespace kestrin
