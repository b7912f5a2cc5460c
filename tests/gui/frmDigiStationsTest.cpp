// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDigiStations.h"

#include "digipeater/DigiFromEditing.h"
#include "network/UpdateDigiFrom.h"
#include "support/Fakes.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace kestrin;
using test::SentFrame;

class frmDigiStationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ContextFixture> fixture;
    std::unique_ptr<test::RecordingSender> sender;
    std::unique_ptr<test::RecordingMonitor> monitor;
    std::unique_ptr<DigiMessages> digiMessages;
    std::unique_ptr<test::RecordingMessages> messages;
    std::unique_ptr<FrameHandler> frames;
    std::unique_ptr<DigiFromEditing> editing;
    std::unique_ptr<frmDigiStations> window;

    Context& ctx() { return fixture->ctx; }
    // Found by object name, so renaming the view in the window makes this return null and breaks
    // the helpers built on it.
    QTreeView* list() { return window->findChild<QTreeView*>(QStringLiteral("lvDigiStations")); }
    QAbstractItemModel* rows() { return list()->model(); }
    QString cell(int row, int column) { return rows()->index(row, column).data().toString(); }
    Qt::CheckState checkState(int row) { return rows()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(); }
    // Writes through the model with the check-state role, the route an item view uses for a click
    // on the box, so the window's own handling runs.
    void setCheckState(int row, Qt::CheckState state) { rows()->setData(rows()->index(row, 0), state, Qt::CheckStateRole); }

    // Overwrites one slot in place and leaves its mark, last-heard time and digiing text as they
    // were. An open window is not told. Leaving out lat and lon gives a digipeater without a
    // position.
    void addDigi(size_t index, const char* call, int heard, const char* lat = "", const char* lon = "")
    {
        DigiFromEntry& entry = ctx().digiFrom[index];
        entry.DigiFrom = call;
        entry.DigiHrdTime = heard;
        entry.DigiFromLat = lat;
        entry.DigiFromLon = lon;
    }

    void open()
    {
        // The one FrameHandler fills two constructor parameters, so remote commands and incoming
        // frames in these tests go through the same object.
        window = std::make_unique<frmDigiStations>(ctx().settings, *frames, *editing, *frames, *messages);
        window->show();
        // Header clicks are aimed at pixel positions, so the window has to be on screen before a
        // test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    QStringList column(int c)
    {
        QStringList texts;
        for (int row = 0; row < rows()->rowCount(); ++row)
            texts << cell(row, c);
        return texts;
    }

    void clickHeader(int section)
    {
        QHeaderView* header = list()->header();
        // A scroll area takes its mouse events on the viewport, so the click goes there and not to
        // the header itself. The point lies 5 pixels inside the section's left edge, at half
        // height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }

    void trigger(const char* name) { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); }

    // Three digipeaters whose counts and distances order differently as numbers and as text,
    // and differently from each other.
    void openWithThree()
    {
        // All positions share one longitude, so latitude alone sets the distance, at about 1.852
        // km a minute. From 51°30', QQ1AA is 54 minutes away (100 km), QQ2BB 5 minutes (9 km) and
        // QQ3CC 5.5 minutes (10 km). As text, the counts would sort 10, 5, 9 and the distances 10,
        // 100, 9.
        ctx().settings.Latitude = "51.30.00N";
        ctx().settings.Longitude = "000.10.00W";
        addDigi(0, "QQ1AA", 5, "5224.00N", "00010.00W");
        addDigi(1, "QQ2BB", 9, "5135.00N", "00010.00W");
        addDigi(2, "QQ3CC", 10, "5135.50N", "00010.00W");
        open();
    }

private slots:
    void init()
    {
        // The fixture comes first because ctx() reads it, and the objects after it are built from
        // the ones already made.
        fixture = std::make_unique<test::ContextFixture>();
        sender = std::make_unique<test::RecordingSender>();
        monitor = std::make_unique<test::RecordingMonitor>();
        digiMessages = std::make_unique<DigiMessages>(ctx().tracer, ctx().settings, ctx().digiFrom, ctx().clock, *sender, *monitor);
        messages = std::make_unique<test::RecordingMessages>();
        frames = std::make_unique<FrameHandler>(ctx(), *sender, *digiMessages);
        editing = std::make_unique<DigiFromEditing>(ctx().digiFrom);
        // The odd spacing is deliberate input for the remote command test: the alias goes out
        // trimmed as QQ0ME-1, the path keeps its trailing space, and port 1 appears as 2 in the
        // sent frame.
        ctx().settings.SubAlias = " QQ0ME-1 ";
        ctx().settings.DigiTxPath = "WIDE2-2 ";
        ctx().settings.DigiTxPort = 1;
    }

    // Runs after each test and each data row. The window was built from objects that the next
    // init() replaces, so it has to go before them. After activationRefreshes the pointer is
    // already null and this does nothing.
    void cleanup() { window.reset(); }

    void emptyTableShowsNothingAndCommandsSendNothing()
    {
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Digi Stations"));
        QCOMPARE(rows()->columnCount(), 8);
        QCOMPARE(rows()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Digiing from"));
        QCOMPARE(rows()->rowCount(), 0);
        // With no rows there is no digipeater to address, so none of the three commands may reach
        // the sender.
        for (const char* name : {"mnuRemoteDigiOff", "mnuRemoteDigiOn", "mnuRemoteDigiShutdown"})
            trigger(name);
        QVERIFY(sender->frames.empty());
    }

    void rowShowsTheEntry_data()
    {
        QTest::addColumn<QString>("stationLat");
        QTest::addColumn<QString>("stationLon");
        QTest::addColumn<QString>("digiLat");
        QTest::addColumn<QString>("digiLon");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("bearing");
        QTest::newRow("digipeater without a position") << "51.30.00N" << "000.10.00W" << "" << "" << "" << "";
        QTest::newRow("this station without a position") << "" << "" << "5130.00N" << "00010.00W" << "" << "";
        QTest::newRow("at this station's position") << "51.30.00N" << "000.10.00W" << "5130.00N" << "00010.00W"
                                                     << "0 km" << "0\u00b0";
    }

    void rowShowsTheEntry()
    {
        QFETCH(QString, stationLat);
        QFETCH(QString, stationLon);
        QFETCH(QString, digiLat);
        QFETCH(QString, digiLon);
        ctx().settings.Latitude = stationLat.toStdString();
        ctx().settings.Longitude = stationLon.toStdString();
        addDigi(0, "QQ1AB-1", 42, digiLat.toLatin1().constData(), digiLon.toLatin1().constData());
        // addDigi does not cover these three fields, so they are set here, before open() fills the
        // rows.
        ctx().digiFrom[0].bDigiFrom = true;
        ctx().digiFrom[0].DigiFromLast = "2026-12-21 12:00:00";
        ctx().digiFrom[0].DigiingFrom = "ENABLED - ,QQ9ZZ";
        open();

        QCOMPARE(rows()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("QQ1AB-1"));
        QCOMPARE(checkState(0), Qt::Checked);
        QCOMPARE(cell(0, 1), QStringLiteral("42"));
        QCOMPARE(cell(0, 2), digiLat);
        QCOMPARE(cell(0, 3), digiLon);
        // QTEST compares with the named column of the current data row, so the expected value
        // needs no QFETCH.
        QTEST(cell(0, 4), "distance");
        QTEST(cell(0, 5), "bearing");
        QCOMPARE(cell(0, 6), QStringLiteral("2026-12-21 12:00:00"));
        QCOMPARE(cell(0, 7), QStringLiteral("ENABLED - ,QQ9ZZ"));
    }

    // A refresh rewrites only what changed; distances follow either position moving.
    void refreshFollowsTheTableAndBothPositions()
    {
        ctx().settings.Latitude = "51.30.00N";
        ctx().settings.Longitude = "000.10.00W";
        addDigi(0, "QQ1AB-1", 1);
        open();
        QCOMPARE(cell(0, 4), QString());

        addDigi(0, "QQ1AB-1", 2, "5130.00N", "00010.00W");
        addDigi(1, "QQ2CD-1", 1);
        window->UpdateDigiStationsWindow();
        QCOMPARE(column(1), (QStringList{"2", "1"}));
        QCOMPARE(cell(0, 4), QStringLiteral("0 km"));

        ctx().settings.Latitude = "52.30.00N";
        window->UpdateDigiStationsWindow();
        QCOMPARE(cell(0, 4), QStringLiteral("111 km"));
        QCOMPARE(cell(0, 5), QStringLiteral("180\u00b0"));

        ctx().digiFrom[1] = {};
        window->UpdateDigiStationsWindow();
        QCOMPARE(column(0), (QStringList{"QQ1AB-1"}));
    }

    void headerClicksFlipTheDirectionWhicheverColumn()
    {
        openWithThree();
        QCOMPARE(column(0), (QStringList{"QQ1AA", "QQ2BB", "QQ3CC"})); // table order until sorted

        const struct {
            int section;
            QStringList stations;
        } clicks[] = {
            {1, {"QQ1AA", "QQ2BB", "QQ3CC"}}, // Heard, ascending: 9 before 10
            {0, {"QQ3CC", "QQ2BB", "QQ1AA"}}, // Station: the direction flips, not restarts
            {0, {"QQ1AA", "QQ2BB", "QQ3CC"}},
            {1, {"QQ3CC", "QQ2BB", "QQ1AA"}}, // Heard, descending
            {4, {"QQ2BB", "QQ3CC", "QQ1AA"}}, // Distance, ascending: 9, 10, 100 km
            {0, {"QQ3CC", "QQ2BB", "QQ1AA"}}, // Station, descending
        };
        for (const auto& click : clicks) {
            clickHeader(click.section);
            QCOMPARE(column(0), click.stations);
        }
        QCOMPARE(column(4), (QStringList{"10 km", "9 km", "100 km"}));

        // A refresh keeps the order the user chose, new rows included.
        addDigi(3, "QQ4DD", 1);
        window->UpdateDigiStationsWindow();
        QCOMPARE(column(0), (QStringList{"QQ4DD", "QQ3CC", "QQ2BB", "QQ1AA"}));
    }

    void checkBoxMarksTheDigipeaterNamedInTheRow()
    {
        openWithThree();
        // The first click sorts ascending and the second descending, which brings QQ3CC from slot
        // 2 to row 0. Without the sort, row and slot numbers would agree and a mix-up between them
        // would go unnoticed.
        clickHeader(1);
        clickHeader(1); // Heard, descending
        QCOMPARE(cell(0, 0), QStringLiteral("QQ3CC"));

        setCheckState(0, Qt::Checked);
        QVERIFY(ctx().digiFrom[2].bDigiFrom);
        QVERIFY(!ctx().digiFrom[0].bDigiFrom);
        QVERIFY(!ctx().digiFrom[1].bDigiFrom);

        setCheckState(0, Qt::Unchecked);
        QVERIFY(!ctx().digiFrom[2].bDigiFrom);
    }

    void confirmations_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("stations");
        QTest::addColumn<QStringList>("counts");
        const QString clearAll = "Are you sure you wish to reset the Digi Stations list. This will remove all digi "
                                 "stations from the list";
        const QString counters = "Are you sure you wish to reset the Digi Stations counters.";
        // The list is not sorted in this test, so stations and counts are given in table order.
        const QStringList all{"QQ1AA", "QQ2BB", "QQ3CC"};
        QTest::newRow("clear all, No") << "menuOptionsReset" << false << clearAll << all << QStringList{"5", "9", "10"};
        QTest::newRow("clear all, Yes") << "menuOptionsReset" << true << clearAll << QStringList{} << QStringList{};
        QTest::newRow("counters, No") << "menuOptionsResetCounters" << false << counters << all
                                      << QStringList{"5", "9", "10"};
        QTest::newRow("counters, Yes") << "menuOptionsResetCounters" << true << counters << all
                                       << QStringList{"0", "0", "0"};
    }

    void confirmations()
    {
        QFETCH(QString, item);
        QFETCH(bool, answer);
        openWithThree();
        // The mark and the last-heard time are set on one entry to show which fields each command
        // touches.
        ctx().digiFrom[1].bDigiFrom = true;
        ctx().digiFrom[1].DigiFromLast = "2026-12-21 11:00:00";
        // Set before the trigger, because the fake gives this answer when the command asks its
        // question.
        messages->answer = answer;

        trigger(item.toLatin1().constData());

        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].title, std::string("Delete Digi Stations"));
        QTEST(QString::fromStdString(messages->asked[0].text), "question");
        QVERIFY(messages->asked[0].icon == UserMessages::Icon::Question);
        QTEST(column(0), "stations");
        QTEST(column(1), "counts");
        // The mark is lost in one case of four, clear all answered Yes. Resetting the counters
        // with Yes gives !(true && false), so the mark stays.
        QCOMPARE(ctx().digiFrom[1].bDigiFrom, !(answer && item == "menuOptionsReset"));
        // This holds for all four rows: even a confirmed clear all leaves the last-heard text in
        // the slot.
        QCOMPARE(ctx().digiFrom[1].DigiFromLast, std::string("2026-12-21 11:00:00"));
    }

    void afterClearAllTheNextDigipeaterIsANewRow()
    {
        openWithThree();
        ctx().digiFrom[0].bDigiFrom = true;
        trigger("menuOptionsReset");

        // QQ2BB had a count of 9 before the clear. A count of 1 instead of 10, and an unchecked
        // box, show that nothing from the old entries carries over.
        UpdateDigiFrom(ctx().tracer, ctx().digiFrom, ctx().settings, ctx().clock, "QQ2BB*,WIDE2-2", "");
        window->UpdateDigiStationsWindow();
        QCOMPARE(column(0), QStringList{"QQ2BB"});
        QCOMPARE(column(1), QStringList{"1"});
        QCOMPARE(checkState(0), Qt::Unchecked);
    }

    void remoteCommandsGoToTheSelectedRow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("data"); // empty when nothing is sent
        QTest::addColumn<QString>("row");
        // Off and on have the answer No and still send, which shows that they go ahead without
        // asking. Shutdown is the one command that waits for a Yes.
        QTest::newRow("off") << "mnuRemoteDigiOff" << "Turn Digi Off" << false << false << "{{CDIGI OFF"
                             << "Digi Command - Digi Off sent to QQ2BB";
        QTest::newRow("on") << "mnuRemoteDigiOn" << "Trun Digi On" << false << false << "{{CDIGI ON"
                            << "Digi Command - Digi On sent to QQ2BB";
        QTest::newRow("shutdown, yes") << "mnuRemoteDigiShutdown" << "Shutdown Digi" << true << true << "{{CSHUTDOWN"
                                       << "Digi Command - Digi Shutdown sent to QQ2BB";
        QTest::newRow("shutdown, no") << "mnuRemoteDigiShutdown" << "Shutdown Digi" << false << true << "" << "";
    }

    void remoteCommandsGoToTheSelectedRow()
    {
        QFETCH(QString, item);
        QFETCH(bool, answer);
        openWithThree();
        auto* action = window->findChild<QAction*>(item);
        QTEST(action->text(), "caption");
        QCOMPARE(window->findChild<QMenu*>(QStringLiteral("mnuRightClick"))->actions().contains(action), true);

        list()->setCurrentIndex(rows()->index(1, 0));
        window->UpdateDigiStationsWindow(); // a frame heard meanwhile
        messages->answer = answer;
        std::vector<FrameReport> reports;
        connect(frames.get(), &FrameHandler::reported, this, [&](const FrameReport& r) { reports.push_back(r); });
        action->trigger();

        QFETCH(bool, asked);
        QCOMPARE(messages->asked.size(), size_t(asked ? 1 : 0));
        if (asked) {
            QCOMPARE(messages->asked[0].title, std::string("Shutdown Digi"));
            QVERIFY(messages->asked[0].text.find("QQ2BB") != std::string::npos);
            QVERIFY(messages->asked[0].icon == UserMessages::Icon::Question);
        }
        QFETCH(QString, data);
        QFETCH(QString, row);
        if (data.isEmpty()) {
            QVERIFY(sender->frames.empty());
            QVERIFY(reports.empty());
            return;
        }
        QCOMPARE(sender->frames,
                 (std::vector<SentFrame>{{"QQ0ME-1", "QQ2BB", "WIDE2-2 ", data.toStdString(), 2, "U"}}));
        QCOMPARE(reports.size(), size_t(1));
        QVERIFY(reports[0].command && reports[0].isCommandSent() && !reports[0].heardChanged);
        QCOMPARE(QString::fromStdString(reports[0].out1.substr(9)), row);
        QCOMPARE(QString::fromStdString(reports[0].in1.substr(9)),
                 QStringLiteral("From QQ0ME-1 To QQ2BB Port=2 Via WIDE2-2 "));
        QCOMPARE(reports[0].in2.substr(9), data.toStdString());
    }

    // The frames that change the table refresh it, and the others leave it; the
    // selected digipeater stays selected however the rows move.
    void framesAndEditsRefreshByTheReport()
    {
        openWithThree();
        // These settings must be in place before the first frame, so that the handler takes the
        // frames fed in below.
        ctx().settings.Enabled = true;
        ctx().settings.Callsign = "QQ0ME";
        ctx().portEnabled[0] = true;
        ctx().rules[0] = "+*";
        clickHeader(1);
        clickHeader(1); // Heard, descending: QQ3CC 10, QQ2BB 9, QQ1AA 5
        list()->setCurrentIndex(rows()->index(1, 0));

        // Six frames through QQ1AA raise its count from 5 to 11, past 10 and 9, so it moves from
        // the bottom row to the top. The 7 passed along is the length of "frame 0", which holds
        // while n has one digit.
        for (int n = 0; n < 6; ++n)
            frames->AGWDecodedPacket("QQ5EE", "APRS", "QQ1AA*,WIDE2-2", "frame " + std::to_string(n), 7, "U", 1);
        QCOMPARE(column(0), (QStringList{"QQ1AA", "QQ3CC", "QQ2BB"}));
        QCOMPARE(column(1), (QStringList{"11", "10", "9"}));
        // QQ2BB was selected on row 1 and is now on row 2, so the selection has to follow the
        // station and not the row number.
        QCOMPARE(list()->selectionModel()->selectedRows().first().data().toString(), QStringLiteral("QQ2BB"));

        // Created after the first six frames, so it counts model changes from here on.
        QSignalSpy refreshes(rows(), &QAbstractItemModel::dataChanged);
        // No digipeater in this path carries the asterisk, so the table stays as it is and the
        // view must not be touched.
        frames->AGWDecodedPacket("QQ5EE", "APRS", "WIDE2-2", "direct", 6, "U", 1);
        QCOMPARE(refreshes.count(), 0);
        // The reset is made on the editing object, not through the window's menu, so the window
        // has to react to a change made elsewhere.
        editing->resetCounters();
        QVERIFY(refreshes.count() > 0);
        QCOMPARE(column(1), (QStringList{"0", "0", "0"}));
    }

    void columnsShowTheirTextsWhole_data()
    {
        QTest::addColumn<QString>("digiingFrom"); // empty: no row
        QTest::newRow("headings alone") << QString();
        QTest::newRow("a long list of digipeaters") << "ENABLED - ,QQ9ZZ-1,QQ8YY-12,QQ7XX-3,QQ6WW-14,QQ5VV-5";
    }

    // In a window tiled with two others at 1024x768: no heading or text is cut by a fixed width.
    void columnsShowTheirTextsWhole()
    {
        QFETCH(QString, digiingFrom);
        ctx().settings.Latitude = "51.30.00N";
        ctx().settings.Longitude = "000.10.00W";
        QMdiArea area;
        area.resize(1024, 768);
        area.show();
        open();
        QTreeView* view = list();
        frmDigiStations* stations = window.release(); // the area deletes it
        area.addSubWindow(stations)->show();
        for (int other = 0; other < 2; ++other)
            area.addSubWindow(new QWidget)->show();
        area.tileSubWindows();
        if (!digiingFrom.isEmpty()) {
            addDigi(0, "QQ1AB-15", 12345, "5224.00N", "00010.00W");
            ctx().digiFrom[0].DigiFromLast = "2026-12-21 12:00:00";
            ctx().digiFrom[0].DigiingFrom = digiingFrom.toStdString();
            stations->UpdateDigiStationsWindow();
        }
        QCoreApplication::processEvents();
        QHeaderView* header = view->header();
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
            for (int row = 0; row < view->model()->rowCount(); ++row)
                QVERIFY2(header->sectionSize(c) >= view->sizeHintForIndex(view->model()->index(row, c)).width(),
                         qPrintable(QString::number(c)));
        }
    }

    // A column the operator widened keeps its width through the refreshes that follow.
    void aDraggedColumnKeepsItsWidth()
    {
        open();
        QCoreApplication::processEvents();
        QHeaderView* header = list()->header();
        const int dragged = header->sectionSize(0) + 80;
        header->resizeSection(0, dragged); // as a drag does
        addDigi(0, "QQ1AB-15", 12345);
        window->UpdateDigiStationsWindow();
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(0), dragged);
    }

    void activationRefreshes()
    {
        QMdiArea area;
        area.resize(900, 600);
        area.show();
        open();
        QMdiSubWindow* sub = area.addSubWindow(window.get());
        sub->show();
        // A second sub-window is needed to take the activation away, so that activating the first
        // one again is a real change.
        QMdiSubWindow* other = area.addSubWindow(new QWidget);
        other->show();
        area.setActiveSubWindow(other);

        addDigi(0, "QQ1AA", 1);
        // Still empty: the new entry is in the table, but nothing has told the window yet.
        QCOMPARE(rows()->rowCount(), 0);
        area.setActiveSubWindow(sub);
        QCOMPARE(column(0), QStringList{"QQ1AA"});

        // Has to be set up before release(), while the window pointer is still valid.
        QSignalSpy unloaded(window.get(), &frmDigiStations::unloaded);
        // Without this, both the unique_ptr and the sub-window would delete the same widget. The
        // helpers that go through window cannot be used after this line.
        window.release(); // the sub-window deletes it
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Delete-on-close defers the deletion to the event loop, so this pointer can still be read
        // right after close().
        auto* closing = static_cast<frmDigiStations*>(sub->widget());
        sub->close();
        QVERIFY(!closing->bDigiStationsOpen);
        QCOMPARE(unloaded.count(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(frmDigiStationsTest)
#include "frmDigiStationsTest.moc"
