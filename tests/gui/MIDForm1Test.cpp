// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a station connected to an engine on loopback: its
// menus, the first start, the orderly close and the return after a remote shutdown.

#include "WindowFixture.h"

#include "gui/FrmTest.h"
#include "gui/MessageBoxes.h"
#include "gui/MIDForm1.h"
#include "gui/frmDigiSetup.h"
#include "gui/frmMain.h"
#include "gui/frmMonitor.h"
#include "gui/frmStatistics.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kestrin;
using namespace kestrin::test;

// Drives a MIDForm1 through its menu actions, keys and dialogs while a loopback engine records
// what the station sends. Most tests build the fixture and then the window over it, usually
// through start(), and MDIForm_Load() sets the connection going. From there a test triggers
// actions found by object name and pumps the event loop until the window, the stored file or the
// engine shows the result. Fixture and window are members so that the helpers reach the same pair,
// and both are dropped after each test.
class MIDForm1Test : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a QVERIFY has
    // returned early, so the next one starts without the previous window or engine.
    void cleanup()
    {
        // The window was handed the fixture's context, store and messages, so it is destroyed
        // while they still exist.
        main.reset();
        fixture.reset();
    }

    void setupDialogComesBeforeTheConnectionOnAFirstStart_data()
    {
        QTest::addColumn<QString>("storedCallsign");
        QTest::addColumn<bool>("dialogShown");
        // Only the stored callsign differs between the rows; the engine's address and port are in
        // the store both times.
        QTest::newRow("first start") << "NOCALL" << true;
        QTest::newRow("callsign stored") << "QQ1AB" << false;
    }

    void setupDialogComesBeforeTheConnectionOnAFirstStart()
    {
        QFETCH(QString, storedCallsign);
        QFETCH(bool, dialogShown);
        fixture = std::make_unique<WindowFixture>(storedCallsign.toStdString());
        main = std::make_unique<MIDForm1>(fixture->ctx, fixture->store, fixture->messages, WindowFixture::quickTiming());

        bool shown = false;
        // Starts at -1 so that a lambda that never ran cannot be taken for a count of zero
        // connections.
        int connectionsWhileShown = -1;
        // Armed before MDIForm_Load(), because a modal dialog keeps that call from returning. The
        // timer then fires inside the dialog's own event loop, where the test can still act. When
        // no dialog is up it finds no modal widget and leaves shown false.
        QTimer::singleShot(0, main.get(), [&] {
            auto* dialog = qobject_cast<frmDigiSetup*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            QCoreApplication::processEvents(); // a connection, had one been started, would be accepted here
            connectionsWhileShown = fixture->engine.connections;
            fixture->ctx.settings.Callsign = "QQ1AB"; // as the operator types it
            dialog->accept();
        });
        main->MDIForm_Load();

        // Both rows must end connected, so the dialog only delays the connection and does not
        // replace it.
        QVERIFY(fixture->setUpSent(1));
        QCOMPARE(shown, dialogShown);
        // Without the dialog nothing was counted and the value is still -1, so it is compared in
        // the first row only.
        if (dialogShown)
            QCOMPARE(connectionsWhileShown, 0);
        QCOMPARE(main->windowTitle(), QStringLiteral("Kestrin Version (%1.%2.%3)")
                                          .arg(KESTRIN_VERSION_MAJOR)
                                          .arg(KESTRIN_VERSION_MINOR)
                                          .arg(KESTRIN_VERSION_PATCH));
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("Disconnect"));
    }

    // No store yet: the dialog offers the recommended station, and applies it only on Ok.
    void firstStartWithoutAStoreOffersTheRecommendedStation()
    {
        fixture = std::make_unique<WindowFixture>();
        // The fixture's constructor has already written a store; it has to go before the window
        // loads its settings.
        QVERIFY(QFile::remove(fixture->storeFile()));
        main = std::make_unique<MIDForm1>(fixture->ctx, fixture->store, fixture->messages, WindowFixture::quickTiming());

        bool shown = false;
        // As above, the timer must be waiting before the load enters the dialog.
        QTimer::singleShot(0, main.get(), [&] {
            auto* dialog = qobject_cast<frmDigiSetup*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            const auto ticked = [&](const char* name) {
                return dialog->findChild<QCheckBox*>(QLatin1String(name))->isChecked();
            };
            const auto text = [&](const char* name) {
                return dialog->findChild<QLineEdit*>(QLatin1String(name))->text();
            };
            QVERIFY(ticked("chkEnableDigi") && ticked("chkWide") && ticked("chkOwnCallInWide") &&
                    ticked("chkNewDigisAllowed"));
            QCOMPARE(text("txtMaxHops"), QStringLiteral("3"));
            QCOMPARE(text("txtDupe"), QStringLiteral("30"));
            auto* ports = dialog->findChild<QTreeWidget*>(QStringLiteral("trvAGWPorts"));
            // The recommendation ticks the first port only, so the second one checks that the rest
            // are left alone.
            QCOMPARE(ports->topLevelItem(0)->checkState(0), Qt::Checked);
            QCOMPARE(ports->topLevelItem(1)->checkState(0), Qt::Unchecked);
            QCOMPARE(text("txtLatitude"), QString());
            QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("txtLatitude"))->placeholderText().endsWith(
                QStringLiteral("51.30.00N")));
            QVERIFY(!fixture->ctx.settings.Enabled); // offered, not yet applied
            // The callsign and the engine's port went with the removed store. They are put
            // straight into the settings, not into the dialog's fields, so they survive the reject
            // and the load can still reach the loopback engine.
            fixture->ctx.settings.Callsign = "QQ1AB";
            fixture->ctx.settings.IPPort = std::to_string(fixture->engine.port());
            dialog->reject();
        });
        main->MDIForm_Load();
        QVERIFY(fixture->setUpSent(1));
        QVERIFY(shown);

        // Cancelled, the store's defaults stand; what they leave off is told in one message.
        QCOMPARE(fixture->messages.shown.size(), size_t(1));
        const std::string& told = fixture->messages.shown[0].text;
        // A find() result of 0 means the text begins with this notice. The next check finds the
        // second notice after a blank line in the same text, so the two were joined and not shown
        // as two boxes.
        QVERIFY2(told.find("Digipeating is off") == 0, told.c_str());
        QVERIFY2(told.find("\n\nNo port is enabled") != std::string::npos, told.c_str());
    }

    void exitClosesTheChildrenThenUnloadsThenCloses()
    {
        start();
        frmMain* status = main->statusWindow();
        // The test window is found before anything has opened it: it exists from the start and is
        // merely hidden.
        auto* test = main->findChild<FrmTest*>(QStringLiteral("FrmTest"));
        item("mnuKiss")->trigger();
        // A QPointer turns null when the monitor is deleted, so the lambda below can ask about it
        // whether it was hidden or destroyed.
        QPointer<frmMonitor> monitor = main->findChild<frmMonitor*>(QStringLiteral("frmMonitor"));
        showTestWindow();
        QVERIFY(test->isVisible() && monitor);
        fixture->ctx.settings.Buffer = 123; // a change of this run, saved at the end

        // Starts true, so the test also fails if unloaded is never emitted.
        bool childrenOpenAtUnload = true;
        // Emitter and receiver share a thread, so the lambda runs during the emit and samples the
        // children at that very moment, not at some later turn of the event loop.
        connect(&status->station(), &Station::unloaded, this,
                [&] { childrenOpenAtUnload = test->isVisible() || (monitor && monitor->isVisible()); });
        item("mnuExit")->trigger();
        QVERIFY(main->isVisible()); // not before the station has unloaded

        QVERIFY(pumpUntil([&] { return !main->isVisible(); }));
        QVERIFY(!childrenOpenAtUnload);
        QCOMPARE(main->lastStopStatus(), Stopped);
        // Waiting for the engine to see the socket closed makes sure that no frame is still on its
        // way when the last one is examined.
        QVERIFY(pumpUntil([&] { return !fixture->engine.clientOpen(); }));
        QCOMPARE(fixture->engine.kinds(1).back(), 'x');
        QCOMPARE(fixture->engine.frames.back().callFrom, std::string("QQ1AB"));
        // The fixture stored Buffer=500, so 123 in the file can only come from a save during this
        // run.
        QVERIFY(fixture->storedText().find("Buffer=123") != std::string::npos);
    }

    void connectBringsTheStatusWindowBackAfterARemoteShutdown()
    {
        start();
        fixture->ctx.settings.Buffer = 77;
        // The packet below comes from the one call listed here and is addressed to QQ1AB-1, the
        // SubAlias in the fixture's store. It is handed directly to the station, so the engine
        // plays no part in it.
        fixture->ctx.settings.RemoteCommandFrom = {"QQ7OP"};
        main->statusWindow()->station().AGWDecodedPacket("QQ7OP", "QQ1AB-1", "", "{{CSHUTDOWN", 11, "U", 1);

        // The status window is destroyed from the event loop, and a null pointer is the sign that
        // the shutdown is complete; the main window stays.
        QVERIFY(pumpUntil([&] { return main->statusWindow() == nullptr; }));
        QVERIFY(main->isVisible());
        QVERIFY(fixture->storedText().find("Buffer=77") != std::string::npos);
        // These actions work on a station, and there is none until the next Connect.
        for (const char* name : {"menuDigiSetup", "menuOptionsScroll", "mnuKiss", "mnuViewFreeze",
                                 "mnuActionsSendDigiPos", "mnuActionsSendDigiInfo", "mnuRequest"})
            QVERIFY2(!item(name)->isEnabled(), name);
        QVERIFY(item("FileMenuConnect")->isEnabled());
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("&Connect"));

        // The shutdown saved 77 and memory now holds 5. Finding 77 again after Connect shows that
        // the value was read from the file and not carried over.
        fixture->ctx.settings.Buffer = 5; // the new status window loads the settings again
        item("FileMenuConnect")->trigger();
        QVERIFY(main->statusWindow());
        // Connections are counted over the engine's life, so the one made by Connect is number 2.
        QVERIFY(fixture->setUpSent(2));
        QCOMPARE(fixture->ctx.settings.Buffer, int16_t(77));
        QVERIFY(item("menuDigiSetup")->isEnabled());
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("Disconnect"));
    }

    void showRawKissDataOpensAndCloses_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("menu item twice") << false;
        QTest::newRow("the window's own close box") << true;
    }

    void showRawKissDataOpensAndCloses()
    {
        QFETCH(bool, byCloseBox);
        start();
        Station& station = main->statusWindow()->station();
        QAction* mnuKiss = item("mnuKiss");

        mnuKiss->trigger();
        // Held as a QPointer because the test later waits for this window's deletion.
        QPointer<frmMonitor> monitor = main->findChild<frmMonitor*>(QStringLiteral("frmMonitor"));
        QVERIFY(monitor && monitor->isVisible() && monitor->isWindow());
        QCOMPARE(monitor->windowTitle(), QStringLiteral("Monitored Data"));
        QVERIFY(mnuKiss->isChecked() && station.monitorShown());
        // Sent from the engine's side, so the line takes the whole way through the socket and the
        // station to the list.
        fixture->engine.send(rawUiFrame("QQ2CD", "APRS", ">Monitored"));
        auto* lstMonitor = monitor->findChild<QListWidget*>(QStringLiteral("lstMonitor"));
        // The list must hold something now, or the empty list after reopening would prove nothing.
        QVERIFY(pumpUntil([&] { return lstMonitor->count() > 0; }));

        if (byCloseBox)
            monitor->close();
        else
            mnuKiss->trigger();
        // Both ways of closing must leave the menu tick and the station's flag in step; otherwise
        // the next click would close a window that is already gone.
        QVERIFY(!mnuKiss->isChecked() && !station.monitorShown());
        // Deletion comes later, from the event loop. The search for the reopened window goes by
        // name, so the old one must be gone first or it could be found instead.
        QVERIFY(pumpUntil([&] { return monitor.isNull(); })); // its lines go with it

        mnuKiss->trigger(); // one click opens it again
        auto* reopened = main->findChild<frmMonitor*>(QStringLiteral("frmMonitor"));
        QVERIFY(reopened && reopened->isVisible());
        QCOMPARE(reopened->findChild<QListWidget*>(QStringLiteral("lstMonitor"))->count(), 0);
        QVERIFY(mnuKiss->isChecked() && station.monitorShown());
    }

    void statisticsOpensAsAChildOverTheStationsCounters()
    {
        start();
        // The one packet behind the "heard 1," expected below.
        main->statusWindow()->station().AGWDecodedPacket("QQ2CD", "APRS", "WIDE1-1", ">counted", 8, "U", 1);
        main->resize(480, 360); // smaller than the window would be: it opens at the area's size
        QAction* menuItem = item("ViewMenuStatistics");
        menuItem->trigger();
        QPointer<frmStatistics> window = main->findChild<frmStatistics*>(QStringLiteral("frmStatistics"));
        QVERIFY(window && window->isVisible());
        // The statistics widget sits inside a subwindow, and that frame is what has the position
        // and size within the area.
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(sub);
        QVERIFY(sub->mdiArea()->viewport()->rect().contains(sub->geometry()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Statistics"));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("lblLatest"))->text().contains(QStringLiteral("heard 1,")));
        // Closes the frame, as its close box would, and the View menu's tick must follow although
        // the action was not used.
        window->parentWidget()->close();
        QVERIFY(!menuItem->isChecked());
    }

    void controlKeysOfTheStatusWindowShowTheTestWindow_data()
    {
        // Key and modifiers travel through the table as int and are cast back for keyClick.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << true;
        // Control must be the only modifier: Shift added to it makes the key mean nothing here.
        QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("T") << int(Qt::Key_T) << int(Qt::NoModifier) << false;
    }

    void controlKeysOfTheStatusWindowShowTheTestWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, shown);
        start();
        auto* test = main->findChild<FrmTest*>(QStringLiteral("FrmTest"));
        QVERIFY(!test->isVisible()); // hidden from the start

        QTest::keyClick(focusedList(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(test->isVisible(), shown);
    }

    // An engine restarted in the night: the windows reconnect on their own, as
    // headless does, and only the user's Disconnect keeps them off the air.
    void engineRestartIsRiddenOutAndDisconnectStopsTheRetries()
    {
        // A retry every 20 ms lets several attempts go by quickly.
        StationOptions timing = WindowFixture::quickTiming();
        timing.connectTimeoutMs = 500;
        timing.reconnectDelayMs = 20;
        start(timing);
        Station& station = main->statusWindow()->station();
        int attempts = 0;
        // Connected after start() has returned, so the first connection is not counted and
        // attempts holds retries only.
        connect(&station, &Station::connecting, this, [&] { ++attempts; });
        auto* connection = main->statusWindow()->findChild<QLabel*>(QStringLiteral("Panel1"));
        const QString port = QString::number(fixture->engine.port());
        // The start may already have shown messages, so the outage is measured against this count
        // and not against zero.
        const size_t told = fixture->messages.shown.size(); // the start-up's warnings

        fixture->engine.stop();
        QVERIFY(pumpUntil([&] { return connection->text() == QStringLiteral("Not Connected to AGW"); }));
        // At least three failed tries pass before the messages are counted, which shows that a
        // retry adds no box of its own.
        QVERIFY(pumpUntil([&] { return attempts >= 3; }));
        QCOMPARE(fixture->messages.shown.size(), told + 1); // one box for the outage
        QCOMPARE(fixture->messages.shown.back().title, "AGW Error");
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("Disconnect")); // retrying
        QVERIFY(item("FileMenuConnect")->isEnabled());

        // The engine has to come back on the same port, since the station goes on trying the one
        // in its settings.
        QVERIFY(fixture->engine.listen(port.toUShort()));
        QVERIFY(fixture->setUpSent(2));
        QCOMPARE(connection->text(), QStringLiteral("Connected to 127.0.0.1 On port ") + port);
        QVERIFY(pumpUntil([&] { return item("FileMenuConnect")->text() == QStringLiteral("Disconnect"); }));
        const std::string log = fixture->errorLogText();
        QVERIFY2(log.find("port " + port.toStdString() + " closed the connection") != std::string::npos, log.c_str());
        QVERIFY2(log.find("port " + port.toStdString() + " is connected again") != std::string::npos, log.c_str());

        item("FileMenuConnect")->trigger(); // Disconnect
        QVERIFY(pumpUntil([&] { return !fixture->engine.clientOpen(); }));
        const int seen = attempts;
        bool retryDelaysPassed = false;
        // Ten delays of 20 ms give 200 ms with the event loop running, room for several retries.
        // An unchanged count then means that they have stopped.
        QTimer::singleShot(10 * timing.reconnectDelayMs, this, [&] { retryDelaysPassed = true; });
        QVERIFY(pumpUntil([&] { return retryDelaysPassed; }));
        QCOMPARE(attempts, seen);
        // The first connection and the one after the restart; Disconnect led to no third.
        QCOMPARE(fixture->engine.connections, 2);
        QCOMPARE(connection->text(), QStringLiteral("Not Connected to AGW"));

        item("FileMenuConnect")->trigger(); // Connect
        QVERIFY(fixture->setUpSent(3));
    }

    // The outage's box, as the windows show it: it does not wait for Ok, and
    // goes when the engine is back; Disconnect while away ends the retries.
    void outageBoxClosesItselfWhenTheLinkIsBack()
    {
        MessageBoxes boxes;
        StationOptions timing = WindowFixture::quickTiming();
        timing.connectTimeoutMs = 500;
        timing.reconnectDelayMs = 20;
        // Set up by hand, because start() would pass the fixture's recorder and this test needs
        // boxes on the screen.
        fixture = std::make_unique<WindowFixture>();
        // Nothing to tell at start: no beacon under a sub-alias, a port to repeat on.
        fixture->writeStore("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB\nIPAddress=127.0.0.1\nIPPort=" +
                            std::to_string(fixture->engine.port()) + "\nEnabled=True\nPortEnabled 0=True\n");
        main = std::make_unique<MIDForm1>(fixture->ctx, fixture->store, boxes, timing);
        main->MDIForm_Load();
        QVERIFY(fixture->setUpSent(1));
        // Gives the first visible message box or null. The cast is needed because all returns of a
        // lambda without a stated type must agree.
        const auto outageBox = [] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible())
                    return box;
            return static_cast<QMessageBox*>(nullptr);
        };
        const QString port = QString::number(fixture->engine.port());

        fixture->engine.stop();
        QVERIFY(pumpUntil([&] { return outageBox() != nullptr; }));
        QCOMPARE(outageBox()->windowTitle(), QStringLiteral("AGW Error"));
        QVERIFY(outageBox()->text().endsWith(QStringLiteral("select the Connect option from the file menu")));
        // A modal box would be reported here. This one must not be modal, so that the windows stay
        // usable during the outage.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(fixture->engine.listen(port.toUShort()));
        QVERIFY(fixture->setUpSent(2));
        QVERIFY(pumpUntil([&] { return outageBox() == nullptr; }));

        fixture->engine.stop();
        QVERIFY(pumpUntil([&] { return outageBox() != nullptr; }));
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("Disconnect"));
        Station& station = main->statusWindow()->station();
        int attempts = 0;
        // No event loop runs between this connect and the Disconnect below, so an attempt counted
        // here can only have been made after the user gave up.
        connect(&station, &Station::connecting, this, [&] { ++attempts; });
        item("FileMenuConnect")->trigger();
        QCOMPARE(item("FileMenuConnect")->text(), QStringLiteral("Connect"));
        bool retryDelaysPassed = false;
        QTimer::singleShot(10 * timing.reconnectDelayMs, this, [&] { retryDelaysPassed = true; });
        QVERIFY(pumpUntil([&] { return retryDelaysPassed; }));
        QCOMPARE(attempts, 0);
        QVERIFY(outageBox()); // its advice holds: Connect is the way back
    }

    // With two radios, each link's outage has its box: a newer one of the same link takes its place, and a
    // link's return closes its own box only.
    void eachLinkHasItsOwnOutageBox()
    {
        MessageBoxes boxes;
        // Lists the visible boxes as "name: text", sorted because Qt promises no order for
        // top-level widgets. In the sort "linkBox1:" comes before "linkBox:", since the character
        // 1 is lower than the colon.
        const auto shown = [] {
            QStringList texts;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    texts << box->objectName() + ": " + box->text();
            texts.sort();
            return texts;
        };
        boxes.showWhileLinkAway("AGW Error", "first radio away", UserMessages::Icon::Critical, 0);
        boxes.showWhileLinkAway("AGW Error", "second radio away", UserMessages::Icon::Critical, 1);
        // The same link again: two boxes are expected afterwards, not three, with the newer text.
        boxes.showWhileLinkAway("AGW Error", "second radio still away", UserMessages::Icon::Critical, 1);
        QTRY_COMPARE(shown(), (QStringList{"linkBox1: second radio still away", "linkBox: first radio away"}));

        boxes.linkBack(0);
        QTRY_COMPARE(shown(), QStringList{"linkBox1: second radio still away"});
        boxes.linkBack(1);
        QTRY_COMPARE(shown(), QStringList{});
    }

    void statusWindowCannotBeClosedOnItsOwn()
    {
        start();
        frmMain* status = main->statusWindow();
        // close() returns false when the window refuses, and both the frame and the widget inside
        // it have to.
        QVERIFY(!status->parentWidget()->close()); // the subwindow, as its system menu would
        QVERIFY(!status->close());
        QVERIFY(status->isVisible());
        QVERIFY(!(status->parentWidget()->windowFlags() & Qt::WindowCloseButtonHint));
    }

    // The first start fills a good part of the screen with the status window,
    // which then follows the main window's size.
    void firstStartFillsTheScreenAndTheStatusWindowFollows()
    {
        start();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(main->width() >= screen.width() / 2 && main->width() <= screen.width());
        QVERIFY(main->height() >= screen.height() / 2 && main->height() <= screen.height());
        auto* area = main->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
        // The comparison that follows confirms that the last subwindow is the status window.
        QMdiSubWindow* status = area->subWindowList().last();
        QCOMPARE(status->widget(), static_cast<QWidget*>(main->statusWindow()));
        QCOMPARE(status->geometry(), area->viewport()->rect());
        QVERIFY(!(status->windowFlags() & Qt::WindowMaximizeButtonHint));

        // Larger and then smaller, as following only one way would not be enough. The new geometry
        // arrives through events, hence the retrying comparison.
        main->resize(main->size() + QSize(120, 80));
        QTRY_COMPARE(status->geometry(), area->viewport()->rect());
        main->resize(main->size() - QSize(200, 100));
        QTRY_COMPARE(status->geometry(), area->viewport()->rect());
    }

    // Places are kept in [Windows] by objectName and used again when still in reach.
    void placesAreRestoredWhenStillOnAScreen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("used");
        // The four numbers are x, y, width and height.
        QTest::newRow("on the screen") << "MIDForm1=20,30,700,500\nfrmDupeList=10,15,300,200\n" << true;
        // The list would start at y -900 and, being 200 high, end at -700, wholly above the area.
        QTest::newRow("off every screen") << "MIDForm1=9000,30,700,500\nfrmDupeList=10,-900,300,200\n" << false;
        // Two numbers or a word make no place, and the window must open as if nothing were stored.
        QTest::newRow("not a place") << "MIDForm1=20,30\nfrmDupeList=wide\n" << false;
    }

    void placesAreRestoredWhenStillOnAScreen()
    {
        QFETCH(QString, stored);
        QFETCH(bool, used);
        start(WindowFixture::quickTiming(), stored.toStdString());
        // Comparing with the flag tests both directions: a good place must be used exactly, a bad
        // one must not be.
        QCOMPARE(main->geometry() == QRect(20, 30, 700, 500), used);
        item("ViewMenuDupeList")->trigger();
        QMdiSubWindow* dupe = subWindowOf("frmDupeList");
        QCOMPARE(dupe->geometry() == QRect(10, 15, 300, 200), used);
        QVERIFY(dupe->geometry().intersects(dupe->mdiArea()->viewport()->rect()));

        // Moved, closed and opened again, then kept with the settings at the stop.
        dupe->setGeometry(40, 50, 320, 210);
        item("ViewMenuDupeList")->trigger();
        // The window must be gone before the action is triggered again, so that the place checked
        // next belongs to a new window and not to the old one.
        QTRY_VERIFY(!main->findChild<QWidget*>(QStringLiteral("frmDupeList"))); // deleted
        item("ViewMenuDupeList")->trigger();
        QCOMPARE(subWindowOf("frmDupeList")->geometry(), QRect(40, 50, 320, 210));
        main->setGeometry(25, 35, 710, 520);
        item("mnuExit")->trigger();
        QVERIFY(pumpUntil([&] { return !main->isVisible(); }));
        const std::string text = fixture->storedText();
        // Only the text from this heading on is searched, and the line breaks in the patterns make
        // each entry match as a whole line.
        const std::string windows = text.substr(text.find("[Windows]"));
        QVERIFY2(windows.find("\nMIDForm1=25,35,710,520\n") != std::string::npos, windows.c_str());
        QVERIFY2(windows.find("\nfrmDupeList=40,50,320,210\n") != std::string::npos, windows.c_str());
        // Only the presence of the entry is checked, as the status window's size depends on the
        // area.
        QVERIFY2(windows.find("\nfrmMain=") != std::string::npos, windows.c_str());
    }

    void windowMenuArrangesAndListsTheChildren()
    {
        start();
        const QList<QAction*> menus = main->menuBar()->actions();
        QStringList captions;
        for (const QAction* menu : menus)
            captions << menu->text();
        QCOMPARE(captions.indexOf(QStringLiteral("&Window")), captions.indexOf(QStringLiteral("&View")) + 1);
        auto* windowMenu = main->findChild<QMenu*>(QStringLiteral("WindowMenu"));
        item("ViewMenuDupeList")->trigger();
        // Stands for opening the menu, without a popup that would wait for input.
        emit windowMenu->aboutToShow();
        QStringList entries;
        // Separators become "-" and a ticked entry gets a star, so one comparison covers order,
        // captions and which child is active.
        for (const QAction* entry : windowMenu->actions())
            entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text() + (entry->isChecked() ? "*" : ""));
        QCOMPARE(entries, (QStringList{"Cl&ose", "&Tile", "&Cascade", "Ne&xt", "Pre&vious", "-",
                                       "&1 Digipeater Status", "&2 Dupe List*"}));

        // Index 6 is the first child: five commands at 0 to 4, the separator at 5, then the status
        // window.
        windowMenu->actions().at(6)->trigger(); // the status window, from the keyboard as from the mouse
        QCOMPARE(main->findChild<QMdiArea*>()->activeSubWindow(), subWindowOf("frmMain"));
        item("mnuWindowTile")->trigger();
        const QRect statusPlace = subWindowOf("frmMain")->geometry();
        QVERIFY(!statusPlace.intersects(subWindowOf("frmDupeList")->geometry()));
        item("mnuWindowPrevious")->trigger();
        QCOMPARE(main->findChild<QMdiArea*>()->activeSubWindow(), subWindowOf("frmDupeList"));
        // Close acts on the active child, the dupe list after Previous, and its View entry loses
        // the tick.
        item("mnuWindowClose")->trigger();
        QVERIFY(!item("ViewMenuDupeList")->isChecked());
        item("mnuWindowClose")->trigger(); // the status window refuses
        QVERIFY(main->statusWindow()->isVisible());
    }

    // Tile and Cascade show every child whole: none stays minimised, none reaches past the area.
    void arrangingShowsEveryChildWithinTheArea_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::newRow("cascade") << "mnuWindowCascade";
        QTest::newRow("tile") << "mnuWindowTile";
    }

    void arrangingShowsEveryChildWithinTheArea()
    {
        QFETCH(QString, arrangement);
        start();
        // A small area for three children, so that places chosen without regard to its size would
        // reach past the edge.
        main->resize(700, 500);
        item("ViewMenuStatistics")->trigger();
        item("ViewMenuDupeList")->trigger();
        subWindowOf("frmMain")->showMinimized();
        emit main->findChild<QMenu*>(QStringLiteral("WindowMenu"))->aboutToShow(); // as the menu opens
        item(arrangement.toLatin1().constData())->trigger();
        const QRect room = main->findChild<QMdiArea*>()->viewport()->rect();
        for (const char* name : {"frmMain", "frmStatistics", "frmDupeList"}) {
            const QMdiSubWindow* sub = subWindowOf(name);
            QVERIFY2(!sub->isMinimized(), name);
            QVERIFY2(room.contains(sub->geometry()), name);
        }
        // More than a title bar: its lists can be read.
        QVERIFY(main->statusWindow()->findChild<QListWidget*>(QStringLiteral("lstIn"))->height() > 100);
    }

    // Alt and the letter opens one menu, not the first of two that share it.
    void everyMenuHasItsOwnAltKey()
    {
        start();
        QList<QChar> keys;
        for (const QAction* menu : main->menuBar()->actions()) {
            const QString caption = menu->text();
            // The letter after the ampersand is the Alt key, so "&View" gives v. An ampersand at
            // the very end has no letter and fails the check; lower case makes &V and &v count as
            // the same key.
            const qsizetype at = caption.indexOf(u'&');
            QVERIFY2(at >= 0 && at + 1 < caption.size(), qPrintable(caption));
            const QChar key = caption.at(at + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(caption));
            keys << key;
        }
    }

    void monitoredDataOpensBesideTheMainWindow()
    {
        start();
        // A small window in the corner leaves room beside it, so an overlap cannot be blamed on a
        // full screen. The frames are compared, title bars and borders included.
        main->setGeometry(0, 0, 300, 200);
        item("mnuKiss")->trigger();
        auto* monitor = main->findChild<frmMonitor*>(QStringLiteral("frmMonitor"));
        QVERIFY(!monitor->frameGeometry().intersects(main->frameGeometry()));
    }

private:
    // Matches the object name of the widget inside, not that of the frame, and skips frames that
    // hold no widget. The result is null when the child is not open, and callers use it unchecked,
    // so open the child first.
    QMdiSubWindow* subWindowOf(const char* name) const
    {
        for (QMdiSubWindow* sub : main->findChild<QMdiArea*>()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String(name))
                return sub;
        return nullptr;
    }

    // Any stored places are added before the window is built, because the load reads the file.
    // writeStore() replaces the whole file, so the present text is written back with the new
    // section after it. On success the first connection is fully set up.
    void start(StationOptions timing = WindowFixture::quickTiming(), const std::string& storedWindows = {})
    {
        fixture = std::make_unique<WindowFixture>();
        if (!storedWindows.empty())
            fixture->writeStore(fixture->storedText() + "[Windows]\n" + storedWindows);
        main = std::make_unique<MIDForm1>(fixture->ctx, fixture->store, fixture->messages, timing);
        main->MDIForm_Load();
        QVERIFY(fixture->setUpSent(1));
    }

    // Looks up the object name, not the caption, and gives null for an unknown name.
    QAction* item(const char* name) const { return main->findChild<QAction*>(QString::fromLatin1(name)); }

    // A widget gets the keyboard focus only in an active window, so the main window is activated
    // first. Keys sent to the returned list come from within the status window.
    QListWidget* focusedList() const
    {
        QApplication::setActiveWindow(main.get());
        auto* lstIn = main->statusWindow()->findChild<QListWidget*>(QStringLiteral("lstIn"));
        lstIn->setFocus();
        return lstIn;
    }

    // Opens the test window by the shortcut, so tests using it rely on the key handling checked
    // above.
    void showTestWindow() const { QTest::keyClick(focusedList(), Qt::Key_T, Qt::ControlModifier); }

    // Declared before the window, because members are destroyed in reverse order and the window
    // must go first here too.
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<MIDForm1> main;
};

// Supplies main() with the QApplication that widgets need. The class is declared in a source file,
// so its moc output has to be included below.
QTEST_MAIN(MIDForm1Test)
#include "MIDForm1Test.moc"
