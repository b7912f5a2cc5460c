// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once


#include "gui/RememberedPlaces.h"
#include "shell/CommandLine.h"
#include "shell/Station.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMdiArea;
class QMdiSubWindow;

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;
class frmDigiStations;
class frmDupeList;
class frmStatistics;
class frmMain;
class frmMonitor;
class FrmTest;

// The main window: a frame for the child windows, with the menus that act on them.
class MIDForm1 final : public QMainWindow {
    Q_OBJECT

public:
    MIDForm1(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing = {},
             QWidget* parent = nullptr);

    // Shows the window with the status window in it: the settings, on a first
    // start the Setup dialog, then the connection.
    void MDIForm_Load();

    frmMain* statusWindow() const { return status; }
    QRect statusWindowRect() const; // on the screen
    ExitStatus lastStopStatus() const { return lastStop; } // of the last unload

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createStatusWindow();
    void statusWindowUnloaded(bool saved);
    void updateStatusActions();
    void closeChildren();
    void showTestWindow();
    void updateWindowMenu();
    void fitIntoArea(QMdiSubWindow* sub) const;
    // Tile or Cascade, with every child shown whole within the area.
    void arrangeChildren(void (QMdiArea::*arrange)());

    void FileMenuConnect_Click();
    void menuDigiSetup_Click();
    // With no store yet, the dialog offers the recommended station.
    void openSetup(bool firstStart);
    void menuOptionsScroll_Click(bool checked);
    void mnuKiss_Click(bool checked);
    void mnuViewFreeze_Click(bool checked);
    // Opens or closes the child of a checked View item; make gives none when it cannot be opened now.
    template <class Window, class Make>
    void toggleChild(bool checked, QPointer<Window>& window, QAction* item, Make make);
    void ViewMenuDigiStations_Click(bool checked);
    void ViewMenuDupeList_Click(bool checked);
    void ViewMenuStatistics_Click(bool checked);
    void mnuActionsSendDigiPos_Click();
    void mnuActionsSendDigiInfo_Click();
    void mnuRequest_Click();
    void helpabout_Click();

    Context& ctx;
    SettingsStore& store;
    UserMessages& messages;
    const StationOptions timing;

    QMdiArea* mdiArea;
    RememberedPlaces places{store, this};
    QMdiSubWindow* testSubWindow;
    QMdiSubWindow* statusSubWindow = nullptr;
    frmMain* status = nullptr; // none after a remote shutdown, until Connect
    QPointer<frmMonitor> monitor;
    QPointer<frmDigiStations> digiStations;
    QPointer<frmDupeList> dupeList;
    QPointer<frmStatistics> statistics;
    bool closing = false; // the status window is unloading before the window closes
    ExitStatus lastStop = Stopped;

    QAction* FileMenuConnect;
    QAction* mnuExit;
    QAction* menuDigiSetup;
    QAction* menuOptionsScroll;
    QAction* mnuKiss;
    QAction* mnuViewFreeze;
    QAction* ViewMenuDigiStations;
    QAction* ViewMenuDupeList;
    QAction* ViewMenuStatistics;
    QAction* mnuActionsSendDigiPos;
    QAction* mnuActionsSendDigiInfo;
    QAction* mnuRequest;
    QAction* helpabout;

    // The Window menu: arranging and choosing the children.
    QMenu* windowMenu = nullptr;
    QAction* mnuWindowClose;
    QAction* mnuWindowTile;
    QAction* mnuWindowCascade;
    QAction* mnuWindowNext;
    QAction* mnuWindowPrevious;
};

} // namespace kestrin
