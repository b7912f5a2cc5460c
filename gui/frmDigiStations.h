// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/DigiMessages.h"

#include <QWidget>

#include <vector>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrin {

struct Context;
class UserMessages;

// "Digi Stations": the digi-from table as a list. The row check boxes choose
// the digipeaters repeated through; the Options menu clears the table or its
// counters; the pop-up menu sends remote commands to the selected digipeater.
// The main window puts it in an MDI sub-window and deletes it on close.
class frmDigiStations final : public QWidget {
    Q_OBJECT

public:
    frmDigiStations(Context& ctx, DigiMessages& digiMessages, UserMessages& messages, QWidget* parent = nullptr);

    // Refills the list from the table.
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
    void lvDigiStations_ItemCheck(QTreeWidgetItem* item, int column);
    void lvDigiStations_MouseUp(const QPoint& position);
    void menuOptionsReset_Click();
    void menuOptionsResetCounters_Click();
    void sendRemoteCommand(DigiMessages::RemoteCommand command);
    void followSubWindowActivation();

    Context& ctx;
    DigiMessages& digiMessages;
    UserMessages& messages;

    QTreeWidget* lvDigiStations;
    QMenu* mnuRightClick;
    int sortColumn = -1; // unsorted until a header is clicked
    Qt::SortOrder sortOrder = Qt::DescendingOrder; // the first click flips it to ascending
    bool refreshing = false; // check states set by a refresh are not the user's
    std::vector<QTreeWidgetItem*> rowOf; // the row of each used table entry, in table order
    std::string shownLatitude, shownLongitude; // the station's position the distances were worked out from
};

} // namespace kestrin
