// SPDX-License-Identifier: GPL-3.0-or-later
// The status window as the frame handler drives it: the trim, the end-following, and linked scrolling.

#include "WindowFixture.h"

#include "gui/frmMain.h"

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace kestrin;
using namespace kestrin::test;

// Drives a real status window through its station object and checks what its two lists and its
// status panels then show. A new fixture and window are built before each test or data row, so
// settings and rows do not carry over between cases. A list test sets what it needs in the
// fixture's context or through the window's menu handlers, feeds in frames and reads the widgets
// directly. The lists are expected to stay level, row n of one beside row n of the other.
class frmMainTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row as well as each plain test. The fixture comes first because the
    // window is built over its context, store and messages. Settings are loaded here, ahead of the
    // test body, so a Buffer value set by a test is not overwritten by the stored one.
    void init()
    {
        fixture = std::make_unique<WindowFixture>();
        window = std::make_unique<frmMain>(fixture->ctx, fixture->store, fixture->messages);
        window->station().load(); // Buffer 500 from the store
        window->resize(600, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        lstIn = window->findChild<QListWidget*>(QStringLiteral("lstIn"));
        lstOut = window->findChild<QListWidget*>(QStringLiteral("lstOut"));
        QVERIFY(lstIn && lstOut);
    }

    // The window goes before the fixture whose objects it was built over. lstIn and lstOut belong
    // to the window, so they dangle until the next init looks them up again.
    void cleanup()
    {
        window.reset();
        fixture.reset();
    }

    // A frame adds two rows to each list, so 251 frames make 502 and one pair has to go to get
    // back to 500. With a limit of 5, four frames make 8 rows; 6 is still too many and rows leave
    // in pairs, so the count settles at 4.
    void trimKeepsBothListsAtBuffer_data()
    {
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rows");
        QTest::newRow("at the limit") << 500 << 250 << 500;
        QTest::newRow("one frame over: the two oldest rows go") << 500 << 251 << 500;
        QTest::newRow("zero: every frame goes at once") << 0 << 3 << 0;
        QTest::newRow("odd: settles one below") << 5 << 4 << 4;
    }

    void trimKeepsBothListsAtBuffer()
    {
        QFETCH(int, buffer);
        QFETCH(int, frames);
        QFETCH(int, rows);
        fixture->ctx.settings.Buffer = static_cast<int16_t>(buffer);
        for (int n = 1; n <= frames; ++n)
            hear(n);

        QCOMPARE(lstIn->count(), rows);
        QCOMPARE(lstOut->count(), rows);
        if (rows > 0) { // the oldest frame left is the first one not trimmed, its data on row 1
            // For 251 frames and 500 rows this gives 251 - 250 + 1 = 2: frame 1 has gone. With
            // zero rows there is no item(1) to read.
            const int oldest = frames - rows / 2 + 1;
            QVERIFY2(lstIn->item(1)->text().endsWith(QStringLiteral(" frame %1").arg(oldest)),
                     qPrintable(lstIn->item(1)->text()));
        }
    }

    // Five frames make ten rows against a limit of 4, so trimming has to work while frozen, yet
    // neither list may gain a selection. Scroll-to-end is not touched here, so the check after
    // unfreezing relies on it being on from the start.
    void freezeSuspendsOnlyTheFollowing()
    {
        fixture->ctx.settings.Buffer = 4;
        window->ViewMenuFreeze(true);
        for (int n = 1; n <= 5; ++n)
            hear(n);
        QCOMPARE(lstIn->count(), 4); // still added and trimmed
        QVERIFY(lstIn->selectedItems().isEmpty());
        QVERIFY(lstOut->selectedItems().isEmpty());

        window->ViewMenuFreeze(false);
        hear(6);
        QCOMPARE(lstIn->currentRow(), lstIn->count() - 1);
        QCOMPARE(lstOut->currentRow(), lstOut->count() - 1);
    }

    void followsTheEndUnlessFrozen_data()
    {
        QTest::addColumn<bool>("scrollToEnd");
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<bool>("selected");
        QTest::newRow("following") << true << false << true;
        QTest::newRow("frozen") << true << true << false;
        QTest::newRow("not following") << false << false << false;
        QTest::newRow("not following, frozen") << false << true << false;
    }

    void followsTheEndUnlessFrozen()
    {
        QFETCH(bool, scrollToEnd);
        QFETCH(bool, freeze);
        QFETCH(bool, selected);
        window->menuOptionsScroll_Click(scrollToEnd);
        window->ViewMenuFreeze(freeze);
        hear(1);
        hear(2);
        QCOMPARE(lstIn->count(), 4); // rows keep coming while frozen
        QCOMPARE(lstIn->currentRow() == 3 && lstOut->currentRow() == 3, selected);
    }

    void statusPanelsReadOutTheirText_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::newRow("connection") << 1 << "Connection" << "Connected to 127.0.0.1 On port 8000";
        QTest::newRow("digipeater") << 2 << "Digipeater" << "Digi on";
        QTest::newRow("engine version") << 3 << "Engine version" << "AGWPE Version 2005.127";
    }

    // A screen reader reads the panel's current text, with its role beside it.
    void statusPanelsReadOutTheirText()
    {
        QFETCH(int, panel);
        QFETCH(QString, role);
        QFETCH(QString, text);
        auto* label = window->findChild<QLabel*>(QStringLiteral("Panel%1").arg(panel));
        QVERIFY(label);
        // Fetched before the text changes, so the check below proves that the reader gives the
        // current text and not the text at the time of the query.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(label);
        QVERIFY(reader);

        window->setPanel(panel, text.toStdString());
        const QString name = reader->text(QAccessible::Name);
        QVERIFY2(name.contains(text), qPrintable(name));
        QVERIFY(name.contains(role) || reader->text(QAccessible::Description) == role);
    }

    // No frame arrives after the switch goes on, so the move to row 3 has to come from the click
    // handler itself.
    void scrollToEndTurnedOnSelectsTheLastRowsAtOnce()
    {
        window->menuOptionsScroll_Click(false);
        hear(1);
        hear(2);
        QVERIFY(lstIn->selectedItems().isEmpty());
        window->menuOptionsScroll_Click(true);
        QCOMPARE(lstIn->currentRow(), 3);
        QCOMPARE(lstOut->currentRow(), 3);
    }

    void scrollingOneListMovesTheOtherToTheSameFirstRow_data()
    {
        QTest::addColumn<QString>("scrolled");
        QTest::addColumn<QString>("following");
        QTest::addColumn<int>("row");
        QTest::newRow("lstIn leads") << "lstIn" << "lstOut" << 37;
        QTest::newRow("lstOut leads") << "lstOut" << "lstIn" << 12;
    }

    void scrollingOneListMovesTheOtherToTheSameFirstRow()
    {
        QFETCH(QString, scrolled);
        QFETCH(QString, following);
        QFETCH(int, row);
        window->menuOptionsScroll_Click(false);
        for (int n = 1; n <= 100; ++n)
            hear(n);
        auto* leader = window->findChild<QListWidget*>(scrolled);
        auto* follower = window->findChild<QListWidget*>(following);

        // Without this the scroll bar's range could fall short of the new rows and setValue would
        // clamp; comparing the leader's own value afterwards rules that out.
        QCoreApplication::processEvents(); // the lists lay out their rows
        leader->verticalScrollBar()->setValue(row);
        QCOMPARE(leader->verticalScrollBar()->value(), row);
        QCOMPARE(follower->verticalScrollBar()->value(), row);
        QCOMPARE(follower->indexAt(QPoint(1, 1)).row(), leader->indexAt(QPoint(1, 1)).row());
    }

    // The first refusal of a digipeater shows what to do about it in the empty second row.
    void refusalNoticeTakesTheSecondRow()
    {
        Context& ctx = fixture->ctx;
        ctx.settings.Enabled = ctx.settings.EnableWide = true;
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = true;
        ctx.digiFrom[0].DigiFrom = "QQ7AB";
        ctx.digiFrom[0].bDigiFrom = true;
        // Both packets come through the same refused digipeater. The first gets the notice in row
        // 1; the second leaves its own second row, row 3, empty, so the notice is given once.
        for (const char* data : {"one", "two"})
            window->station().AGWDecodedPacket("QQ2CD", "APRS", "QQ9ZZ*,WIDE2-2", data, 3, "U", 1);
        QCOMPARE(lstOut->count(), 4);
        QVERIFY2(lstOut->item(0)->text().endsWith(QStringLiteral("Ignored Digi from QQ9ZZ")),
                 qPrintable(lstOut->item(0)->text()));
        QVERIFY2(lstOut->item(1)->text().startsWith(QStringLiteral("To repeat frames through QQ9ZZ, tick QQ9ZZ")),
                 qPrintable(lstOut->item(1)->text()));
        QCOMPARE(lstOut->item(3)->text(), QString());
    }

    // A frame taken by two routes: its row pair, then the route's beside an empty pair; trimmed a frame at a time.
    void routedFrameKeepsTheListsSideBySide()
    {
        Context& ctx = fixture->ctx;
        ctx.settings.Enabled = ctx.settings.EnableWide = true;
        ctx.settings.Buffer = 6;
        ctx.rules[0] = "+*";
        ctx.portEnabled[0] = true;
        ctx.settings.Routes[0] = "1>1";
        ctx.settings.Routes[1] = "1>2";
        // Each frame takes four rows here, so the second brings the count to 8 against a limit of
        // 6. Dropping one pair would satisfy the limit at 6; the expected 4 shows that a frame's
        // four rows leave together.
        for (int n = 1; n <= 3; ++n)
            hear(n);
        QCOMPARE(lstIn->count(), 4);
        QCOMPARE(lstOut->count(), 4);
        QVERIFY2(lstIn->item(1)->text().endsWith(QStringLiteral(" frame 3")), qPrintable(lstIn->item(1)->text()));
        QVERIFY2(lstIn->item(2)->text().endsWith(QStringLiteral(" Route 1=1>2")), qPrintable(lstIn->item(2)->text()));
        QCOMPARE(lstIn->item(3)->text(), QString());
        QVERIFY2(lstOut->item(2)->text().endsWith(QStringLiteral(" QQ2CD>APRS,WIDE1*")), qPrintable(lstOut->item(2)->text()));
        QVERIFY2(lstOut->item(3)->text().endsWith(QStringLiteral(" frame 3")), qPrintable(lstOut->item(3)->text()));
    }

private:
    // One frame heard, as the codec hands it on: two rows in each list.
    void hear(int n)
    {
        const std::string data = "frame " + std::to_string(n);
        window->station().AGWDecodedPacket("QQ2CD", "APRS", "WIDE1-1", data, static_cast<int>(data.size()), "U", 1);
    }

    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<frmMain> window;
    QListWidget* lstIn = nullptr;
    QListWidget* lstOut = nullptr;
};

// Supplies main with a QApplication, which widgets need. The moc output is included because the
// Q_OBJECT class is defined in this source.
QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
