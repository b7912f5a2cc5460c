// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MIDForm1.h"

#include "digipeater/Context.h"
#include "gui/FrmTest.h"
#include "gui/Metrics.h"
#include "gui/frmAbout.h"
#include "gui/frmDigiSetup.h"
#include "gui/frmDigiStations.h"
#include "gui/frmDupeList.h"
#include "gui/frmStatistics.h"
#include "gui/frmMain.h"
#include "gui/frmMonitor.h"
#include "config/SettingsStore.h"
#include "shell/StartupChecks.h"
#include "shell/Version.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace kestrin {

namespace {

// A first start takes this share of the screen's width and height.
constexpr double FirstStartShare = 2.0 / 3.0;

// The system menu's Close command: the subwindow's own way of closing.
void removeCloseCommand(QMdiSubWindow* subWindow)
{
    // Qt offers no direct access to the Close command, so it is known by its shortcuts. actions()
    // returns a list of its own, so removing from the menu does not disturb the loop.
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* action : subWindow->systemMenu()->actions()) {
        // Without the empty test, a platform that has no Close key would match every command
        // without a shortcut, and all of those would go.
        if (!closeKeys.isEmpty() && action->shortcuts() == closeKeys)
            subWindow->systemMenu()->removeAction(action);
    }
}

} // namespace

// Builds the frame and the hidden test window, but no status window: that waits for
// MDIForm_Load(). Actions come before the menus that hold them, and both before
// updateStatusActions(), which greys what needs a station.
MIDForm1::MIDForm1(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing,
                   QWidget* parent)
    : QMainWindow(parent), ctx(ctx), store(store), messages(messages), timing(timing), mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MIDForm1"));
    setWindowTitle(QStringLiteral("Kestrin Version (") + QString::fromStdString(versionText()) +
                   QStringLiteral(")"));
    setWindowIcon(QIcon(QStringLiteral(":/kestrin.svg")));
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    places.watch(*mdiArea);
    mdiArea->viewport()->installEventFilter(this); // the status window follows its size

    auto* test = new FrmTest;
    // The area owns the subwindow, and the subwindow owns the form. It is made once and shown
    // again by showTestWindow(), so the pointer must stay valid after the user closes it.
    testSubWindow = mdiArea->addSubWindow(test, Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint |
                                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    testSubWindow->setAttribute(Qt::WA_DeleteOnClose, false); // closing hides it, as at its load
    testSubWindow->setFixedSize(testSubWindow->sizeHint());
    testSubWindow->hide();

    createActions();
    createMenus();
    updateStatusActions();

    // Where the user left it; the first time, a good part of the screen, centred.
    if (!places.restore(*this)) {
        // A window may have no screen, and then the primary one counts; with none at all a fixed
        // size stands in. An available area of 1920 x 1080 gives a window of 1280 x 720.
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        const QSize room = shown ? shown->availableGeometry().size() : QSize(1024, 768);
        resize(int(room.width() * FirstStartShare), int(room.height() * FirstStartShare));
        centerOnScreen(*this);
    }
}

// Every action belongs to the main window, not to a menu, so clearing the Window menu leaves them
// alive. The handlers test for a status window themselves, since an action can outlive it.
void MIDForm1::createActions()
{
    const auto action = [this](const char* name, const QString& caption) {
        auto* item = new QAction(caption, this);
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };
    // The mark is set before a handler is connected, so the starting state calls none.
    const auto toggle = [&](const char* name, const QString& caption, bool checked) {
        QAction* item = action(name, caption);
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    };

    FileMenuConnect = action("FileMenuConnect", QStringLiteral("&Connect"));
    connect(FileMenuConnect, &QAction::triggered, this, &MIDForm1::FileMenuConnect_Click);
    mnuExit = action("mnuExit", QStringLiteral("E&xit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    menuDigiSetup = action("menuDigiSetup", QStringLiteral("&Setup Digi..."));
    connect(menuDigiSetup, &QAction::triggered, this, &MIDForm1::menuDigiSetup_Click);

    // Toggled, not triggered: a check mark changed from code acts as a click does.
    menuOptionsScroll = toggle("menuOptionsScroll", QStringLiteral("Scroll to end of list"), true);
    connect(menuOptionsScroll, &QAction::toggled, this, &MIDForm1::menuOptionsScroll_Click);
    mnuKiss = toggle("mnuKiss", QStringLiteral("Show Raw Kiss Data"), false);
    connect(mnuKiss, &QAction::toggled, this, &MIDForm1::mnuKiss_Click);
    mnuViewFreeze = toggle("mnuViewFreeze", QStringLiteral("&Freeze"), false);
    connect(mnuViewFreeze, &QAction::toggled, this, &MIDForm1::mnuViewFreeze_Click);

    ViewMenuDigiStations = toggle("ViewMenuDigiStations", QStringLiteral("Digi Stations"), false);
    connect(ViewMenuDigiStations, &QAction::toggled, this, &MIDForm1::ViewMenuDigiStations_Click);
    ViewMenuDupeList = toggle("ViewMenuDupeList", QStringLiteral("Dupe List"), false);
    connect(ViewMenuDupeList, &QAction::toggled, this, &MIDForm1::ViewMenuDupeList_Click);
    ViewMenuStatistics = toggle("ViewMenuStatistics", QStringLiteral("S&tatistics"), false);
    connect(ViewMenuStatistics, &QAction::toggled, this, &MIDForm1::ViewMenuStatistics_Click);

    mnuActionsSendDigiPos = action("mnuActionsSendDigiPos", QStringLiteral("Send Digi Pos"));
    connect(mnuActionsSendDigiPos, &QAction::triggered, this, &MIDForm1::mnuActionsSendDigiPos_Click);
    mnuActionsSendDigiInfo = action("mnuActionsSendDigiInfo", QStringLiteral("Send Digi Info"));
    connect(mnuActionsSendDigiInfo, &QAction::triggered, this, &MIDForm1::mnuActionsSendDigiInfo_Click);
    mnuRequest = action("mnuRequest", QStringLiteral("Request Digi Info"));
    connect(mnuRequest, &QAction::triggered, this, &MIDForm1::mnuRequest_Click);

    helpabout = action("helpabout", QStringLiteral("&About"));
    connect(helpabout, &QAction::triggered, this, &MIDForm1::helpabout_Click);

    // A standard key can stand for several shortcuts on a platform; setShortcuts() takes them all.
    const auto keyed = [&](const char* name, const QString& caption, QKeySequence::StandardKey key) {
        QAction* item = action(name, caption);
        item->setShortcuts(key);
        return item;
    };
    mnuWindowClose = keyed("mnuWindowClose", QStringLiteral("Cl&ose"), QKeySequence::Close);
    connect(mnuWindowClose, &QAction::triggered, mdiArea, &QMdiArea::closeActiveSubWindow);
    mnuWindowTile = action("mnuWindowTile", QStringLiteral("&Tile"));
    // Tile and Cascade differ only in the area's method, which is passed on so that both get the
    // same steps before and after.
    connect(mnuWindowTile, &QAction::triggered, this, [this] { arrangeChildren(&QMdiArea::tileSubWindows); });
    mnuWindowCascade = action("mnuWindowCascade", QStringLiteral("&Cascade"));
    connect(mnuWindowCascade, &QAction::triggered, this, [this] { arrangeChildren(&QMdiArea::cascadeSubWindows); });
    mnuWindowNext = keyed("mnuWindowNext", QStringLiteral("Ne&xt"), QKeySequence::NextChild);
    connect(mnuWindowNext, &QAction::triggered, mdiArea, &QMdiArea::activateNextSubWindow);
    mnuWindowPrevious = keyed("mnuWindowPrevious", QStringLiteral("Pre&vious"), QKeySequence::PreviousChild);
    connect(mnuWindowPrevious, &QAction::triggered, mdiArea, &QMdiArea::activatePreviousSubWindow);
}

// Needs the actions from createActions(): the lists hold their pointers, which must be set by now.
void MIDForm1::createMenus()
{
    const auto menu = [this](const char* name, const QString& caption, std::initializer_list<QAction*> items) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->addActions(QList<QAction*>(items));
        return m;
    };
    menu("FileMenu", QStringLiteral("&File"), {FileMenuConnect, mnuExit});
    menu("EditMenu", QStringLiteral("&Edit"), {menuDigiSetup});
    // Each menu its own Alt key: View Options gives the V to View.
    menu("ViewOptionsMenu", QStringLiteral("View &Options"), {menuOptionsScroll, mnuKiss, mnuViewFreeze});
    menu("ViewMenu", QStringLiteral("&View"), {ViewMenuDigiStations, ViewMenuDupeList, ViewMenuStatistics});
    // Filled as it opens: the arranging items, then the children open now.
    windowMenu = menu("WindowMenu", QStringLiteral("&Window"), {});
    connect(windowMenu, &QMenu::aboutToShow, this, &MIDForm1::updateWindowMenu);
    // Nothing is shown yet, so this puts in just the fixed items, all disabled.
    updateWindowMenu();
    menu("ActionsMenu", QStringLiteral("&Actions"), {mnuActionsSendDigiPos, mnuActionsSendDigiInfo, mnuRequest});
    menu("HelpMenu", QStringLiteral("&Help"), {helpabout});
}

// The main window is shown first, so that the viewport has its real size when the status window is
// fitted to it.
void MIDForm1::MDIForm_Load()
{
    show();
    createStatusWindow();
    testSubWindow->hide();
}

// In screen coordinates; without a status window the main window's frame stands in for it.
QRect MIDForm1::statusWindowRect() const
{
    if (!statusSubWindow)
        return frameGeometry();
    return {statusSubWindow->mapToGlobal(QPoint(0, 0)), statusSubWindow->size()};
}

// Runs at start and again when the user connects after a remote shutdown. Everything is wired
// before station.load(), so that signals and lines from loading find their receivers. start()
// comes last, after setup and the startup messages.
void MIDForm1::createStatusWindow()
{
    status = new frmMain(ctx, store, messages, timing);
    Station& station = status->station();
    // The menu marks outlive a status window, so a new one takes them over here.
    status->menuOptionsScroll_Click(menuOptionsScroll->isChecked());
    status->ViewMenuFreeze(mnuViewFreeze->isChecked());
    // The monitor is looked up at each line, so it can open and close without wiring the station
    // again. With none open the line is dropped.
    station.setMonitorLines([this](const std::string& line) {
        if (monitor)
            monitor->AddMonitorLine(line);
    });
    station.showMonitor(mnuKiss->isChecked());
    connect(&station, &Station::connectItemChanged, FileMenuConnect, [this](bool enabled, const QString& caption) {
        FileMenuConnect->setEnabled(enabled);
        FileMenuConnect->setText(caption);
    });
    // Queued: the station is deleted here, so not while it is still emitting.
    connect(&station, &Station::unloaded, this, &MIDForm1::statusWindowUnloaded, Qt::QueuedConnection);
    connect(status, &frmMain::testWindowRequested, this, &MIDForm1::showTestWindow);

    // No close button and no system menu with its Close command: it cannot be closed on its own.
    statusSubWindow = mdiArea->addSubWindow(status, Qt::SubWindow | Qt::CustomizeWindowHint |
                                                        Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    // Deleting is left to statusWindowUnloaded(), which needs the station until it has taken its
    // last figures.
    statusSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    removeCloseCommand(statusSubWindow);
    // Filling the main window until the user moves it; a place left last time comes back as it shows.
    statusSubWindow->setGeometry(mdiArea->viewport()->rect());
    statusSubWindow->show();
    updateStatusActions();

    // Asked before the load, so the answer tells how things stood when the program started.
    const bool firstStart = !QFileInfo::exists(store.fileOf("Kestrin"));
    station.load();
    if (dupeList) // left open through a remote shutdown
        dupeList->follow(station.frames());
    if (isPlaceholderCallsign(ctx.settings.Callsign))
        openSetup(firstStart);
    if (!status || closing) // the program may have been told to end while the dialog was open
        return;
    tellAllAtStart(ctx, messages, startupChecks(ctx, store, MessagesFor::Windows));
    status->station().start();
}

// Ends both a remote shutdown and the closing of the main window. The stop result is taken first,
// while the station still exists to give its unsent count.
void MIDForm1::statusWindowUnloaded(bool saved)
{
    lastStop = stopStatus(saved, status ? status->station().unsentAtStop() : 0);
    // Its remote commands go out through the station that is going.
    if (digiStations)
        digiStations->parentWidget()->close();
    if (statusSubWindow) {
        // The deletion waits for the event loop, but the pointers are cleared at once, so every
        // handler sees that the station is gone. The form is a child of the subwindow and goes
        // with it.
        statusSubWindow->deleteLater();
        statusSubWindow = nullptr;
        status = nullptr;
    }
    // The old station no longer updates this item, so it is set back by hand; clicking it now
    // makes a new status window.
    FileMenuConnect->setEnabled(true);
    FileMenuConnect->setText(QStringLiteral("&Connect"));
    updateStatusActions();
    // This second close finds no status window and is accepted. After a remote shutdown closing is
    // false, and the main window stays open.
    if (closing)
        close();
}

// Dupe List and Statistics are not in this list and stay enabled without a station, as does
// Connect, which can bring one back.
void MIDForm1::updateStatusActions()
{
    const bool present = status && !closing;
    for (QAction* item : {menuDigiSetup, menuOptionsScroll, mnuKiss, mnuViewFreeze, ViewMenuDigiStations,
                          mnuActionsSendDigiPos, mnuActionsSendDigiInfo, mnuRequest})
        item->setEnabled(present);
}

// Closing takes two passes. The first refuses the event and starts the unloading;
// statusWindowUnloaded() then closes again, and with no status window left the event goes through.
void MIDForm1::closeEvent(QCloseEvent* event)
{
    if (!status) {
        closeChildren();
        QMainWindow::closeEvent(event);
        return;
    }
    // The status window unloads first; the window closes when it has.
    event->ignore();
    // A further request while the station unloads is refused too, so Unload() is not called twice
    // from here.
    if (closing)
        return;
    closing = true;
    // Must follow setting closing, which is what greys the items while the status window is still
    // there.
    updateStatusActions();
    closeChildren();
    status->station().Unload();
}

bool MIDForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The status window has no maximise box: it grows and shrinks with the main window instead.
    if (watched == mdiArea->viewport() && event->type() == QEvent::Resize && statusSubWindow &&
        !statusSubWindow->isMaximized() && !statusSubWindow->isMinimized()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // A first resize has no valid old size, hence no difference to apply.
        if (resize->oldSize().isValid()) {
            // Only the difference is added, so a size the user chose is kept: when the area goes
            // from 800 x 600 to 900 x 650, the window gains 100 x 50. It does not shrink below its
            // minimum size hint.
            const QSize grown = statusSubWindow->size() + (resize->size() - resize->oldSize());
            statusSubWindow->resize(grown.expandedTo(statusSubWindow->minimumSizeHint()));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MIDForm1::updateWindowMenu()
{
    // Deletes the entries made for children last time, which the menu owns; the five fixed items
    // belong to the main window and are added again.
    windowMenu->clear();
    const QList<QMdiSubWindow*> open = [this] {
        QList<QMdiSubWindow*> shown = mdiArea->subWindowList();
        // A closed test window is only hidden and still in the area's list, so it is left out
        // here.
        shown.removeIf([](const QMdiSubWindow* sub) { return !sub->isVisible(); });
        return shown;
    }();
    windowMenu->addActions({mnuWindowClose, mnuWindowTile, mnuWindowCascade, mnuWindowNext, mnuWindowPrevious});
    for (QAction* item : {mnuWindowTile, mnuWindowCascade, mnuWindowNext, mnuWindowPrevious})
        item->setEnabled(!open.isEmpty());
    mnuWindowClose->setEnabled(mdiArea->activeSubWindow() != nullptr);
    if (open.isEmpty())
        return;
    windowMenu->addSeparator();
    for (int i = 0; i < open.size(); ++i) {
        QMdiSubWindow* sub = open[i];
        // The first nine get their digit as the Alt key; from the tenth on the number is plain
        // text.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
        QAction* item = windowMenu->addAction(number + sub->windowTitle());
        item->setCheckable(true);
        item->setChecked(sub == mdiArea->activeSubWindow());
        // The child is the connection's context, so an entry whose child has been deleted does
        // nothing.
        connect(item, &QAction::triggered, sub, [this, sub] { mdiArea->setActiveSubWindow(sub); });
    }
}

// The monitor is a window of its own outside the area, so it has to be closed separately.
void MIDForm1::closeChildren()
{
    mdiArea->closeAllSubWindows(); // the status window refuses
    if (monitor)
        monitor->close();
}

void MIDForm1::showTestWindow()
{
    testSubWindow->show();
    testSubWindow->raise();
}

void MIDForm1::FileMenuConnect_Click()
{
    if (status)
        status->station().FileMenuConnect_Click();
    else
        createStatusWindow(); // after a remote shutdown: a new status window loads the settings and connects
}

void MIDForm1::menuDigiSetup_Click()
{
    openSetup(false);
}

// exec() runs an event loop until the dialog closes, and the status window can go meanwhile. A
// caller that still needs status must test it again.
void MIDForm1::openSetup(bool firstStart)
{
    if (!status)
        return;
    frmDigiSetup dialog(status->station().settings(), store, ctx.errorLog, messages, this);
    if (firstStart)
        dialog.offerFirstStartValues();
    dialog.exec();
}

// Without a status window the mark alone remembers the choice, and createStatusWindow() applies it
// later.
void MIDForm1::menuOptionsScroll_Click(bool checked)
{
    if (status)
        status->menuOptionsScroll_Click(checked);
}

void MIDForm1::mnuKiss_Click(bool checked)
{
    if (checked && !monitor) {
        monitor = new frmMonitor(this);
        monitor->setAttribute(Qt::WA_DeleteOnClose); // its lines go with it
        // Its own close box does what unchecking the item does.
        connect(monitor, &frmMonitor::closing, mnuKiss, [this] {
            // Cleared before the item is unchecked, because unchecking calls this handler again
            // and it would otherwise close the window a second time.
            monitor = nullptr; // gone, though deleted only later
            mnuKiss->setChecked(false);
        });
        // With no remembered place it opens next to the main window.
        if (!places.restore(*monitor))
            placeBeside(*monitor, *this);
        monitor->show();
    } else if (!checked && monitor) {
        monitor->close();
    }
    // The station is told after the window is made, so its lines have somewhere to go.
    if (status)
        status->station().showMonitor(checked);
}

void MIDForm1::mnuViewFreeze_Click(bool checked)
{
    if (status)
        status->ViewMenuFreeze(checked);
}

// Opens or closes one child so that its menu mark and its window agree. The window is a QPointer,
// which turns null when the child is deleted, so the next check mark makes a new one.
template <class Window, class Make>
void MIDForm1::toggleChild(bool checked, QPointer<Window>& window, QAction* item, Make make)
{
    // Signals are blocked because the mark only follows a window that is already going or was
    // never made; a toggled signal would run this method again.
    const auto uncheck = [item] {
        const QSignalBlocker quiet(item);
        item->setChecked(false);
    };
    if (!checked) {
        // The child's parent is its subwindow; closing only the child would leave the frame
        // behind.
        if (window)
            window->parentWidget()->close();
        return;
    }
    if (window)
        return;
    window = make();
    // make() returns null when the child needs a station and there is none; the mark is then taken
    // back.
    if (!window) {
        uncheck();
        return;
    }
    connect(window, &Window::unloaded, this, uncheck);
    QMdiSubWindow* sub = mdiArea->addSubWindow(window);
    // The subwindow is deleted when closed and takes the child with it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    fitIntoArea(sub);
}

void MIDForm1::fitIntoArea(QMdiSubWindow* sub) const
{
    // Larger than the area (a small screen, a large font), it would hide its own edges.
    const QRect room = mdiArea->viewport()->rect();
    if (sub->isMinimized() || sub->isMaximized() || room.contains(sub->geometry()))
        return;
    // The size is cut first, so the upper limits below cannot be negative. In an area of 800 x
    // 600, a child of 900 x 300 at (50, 400) becomes 800 x 300 at (0, 300).
    QRect fitted(sub->pos(), sub->size().boundedTo(room.size()));
    fitted.moveTo(std::clamp(fitted.x(), 0, room.width() - fitted.width()),
                  std::clamp(fitted.y(), 0, room.height() - fitted.height()));
    sub->setGeometry(fitted);
}

// Hidden children, such as a closed test window, are passed over, so arranging does not bring them
// up.
void MIDForm1::arrangeChildren(void (QMdiArea::*arrange)())
{
    // Arranged, every child is to be seen: a minimised one comes back first.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->isVisible() && sub->isMinimized())
            sub->showNormal();
    (mdiArea->*arrange)();
    // A child whose minimum size exceeds its share can stick out after arranging, so each is
    // fitted again.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->isVisible())
            fitIntoArea(sub);
}

void MIDForm1::ViewMenuDigiStations_Click(bool checked)
{
    // The return type is spelled out because the lambda returns both nullptr and a new window.
    toggleChild(checked, digiStations, ViewMenuDigiStations, [this]() -> frmDigiStations* {
        if (!status) // the table is the station's
            return nullptr;
        Station& station = status->station();
        return new frmDigiStations(ctx.settings, station.frames(), station.digiStations(), station, messages);
    });
}

void MIDForm1::ViewMenuDupeList_Click(bool checked)
{
    // This window opens without a station too; createStatusWindow() has it follow the frames once
    // there is one.
    toggleChild(checked, dupeList, ViewMenuDupeList, [this] {
        auto* list = new frmDupeList(ctx);
        if (status)
            list->follow(status->station().frames());
        return list;
    });
}

void MIDForm1::ViewMenuStatistics_Click(bool checked)
{
    toggleChild(checked, statistics, ViewMenuStatistics, [this]() -> frmStatistics* {
        if (!status) // the counters are the station's
            return nullptr;
        // Holds on to the present station's counters and the shared clock, so it can only be made
        // while a station exists.
        return new frmStatistics(status->station().statistics(), ctx.clock);
    });
}

void MIDForm1::mnuActionsSendDigiPos_Click()
{
    if (status)
        status->station().sendPosition();
}

void MIDForm1::mnuActionsSendDigiInfo_Click()
{
    if (status)
        status->station().sendInfo();
}

void MIDForm1::mnuRequest_Click()
{
    if (status)
        status->station().requestInfo();
}

void MIDForm1::helpabout_Click()
{
    // Modal and on the stack: it is gone when exec() returns.
    frmAbout about(messages, this);
    about.exec();
}

} // namespace kestrin
