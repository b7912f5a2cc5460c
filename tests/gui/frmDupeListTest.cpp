// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDupeList.h"

#include "gui/HeardListModel.h"
#include "support/Fakes.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace kestrin;

namespace {

struct Frame {
    const char* from;
    const char* via;
    const char* data;
    int quiet = 0; // seconds before it is heard
};

} // namespace

// Lets QTest columns carry a vector of Frame. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Frame>)

class frmDupeListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ContextFixture> fixture;

    Context& ctx() { return fixture->ctx; }

    void hear(const std::vector<Frame>& frames)
    {
        for (const Frame& f : frames) {
            fixture->clock.advance(f.quiet);
            Packet packet;
            packet.From = f.from;
            packet.To = "APRS";
            packet.Via = f.via;
            packet.Data = f.data;
            ctx().repeater.UpdateHeardList(packet, packet.From, packet.From + packet.To + packet.Data);
            fixture->clock.advance(1);
        }
    }

    // The tree as "key text" lines, two blanks of indent per level, in view order.
    static QStringList dump(const QAbstractItemModel* model, const QModelIndex& parent = {}, int depth = 0)
    {
        QStringList lines;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex node = model->index(row, 0, parent);
            lines << QString(depth * 2, ' ') + node.data(HeardListModel::KeyRole).toString() + ' ' +
                         node.data().toString();
            // Children follow their parent at once, so the lines run depth first, which is also
            // the order in which the running keys count.
            lines << dump(model, node, depth + 1);
        }
        return lines;
    }

    static QAbstractItemModel* stations(QWidget* window)
    {
        // The lookup goes by object name, so the window has to keep trvStations for its tree.
        return window->findChild<QAbstractItemView*>(QStringLiteral("trvStations"))->model();
    }

private slots:
    // QtTest runs this before each data row as well, so no row sees the frames or settings of
    // another.
    void init() { fixture = std::make_unique<test::ContextFixture>(); }

    void treeShowsTheHeardList_data()
    {
        QTest::addColumn<std::vector<Frame>>("frames");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("nothing heard yet") << std::vector<Frame>{} << QStringList{};
        QTest::newRow("heard only directly") << std::vector<Frame>{{"QQ1AB", "", "a"}, {"QQ1AB", "", "b"}}
                                             << QStringList{"A 0 QQ1AB"};
        QTest::newRow("two distinct frames, two stations")
            << std::vector<Frame>{{"QQ1AB", "WIDE1-1", "a"}, {"QQ2CD", "WIDE2-2", "c"}, {"QQ1AB", "QQ5XY*,WIDE2-1", "\xe9"}}
            << QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a", "  A 3 QQ5XY*,WIDE2-1", "    A 4 \u00e9",
                           "A 5 QQ2CD", "  A 6 WIDE2-2", "    A 7 c"};
        QTest::newRow("a direct frame ends the station's frames")
            << std::vector<Frame>{{"QQ1AB", "", "a"}, {"QQ1AB", "WIDE1-1", "b"}, {"QQ2CD", "WIDE1-1", "c"}}
            << QStringList{"A 0 QQ1AB", "A 1 QQ2CD", "  A 2 WIDE1-1", "    A 3 c"};
        std::vector<Frame> full;
        for (const char* via : {"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "V10"})
            full.push_back({"QQ1AB", via, "a"});
        full.push_back({"QQ2CD", "WIDE1-1", "c"});
        full.push_back({"QQ1AB", "", "direct"}); // takes the oldest slot, the first
        QTest::newRow("a direct frame takes the first of all slots")
            << full << QStringList{"A 0 QQ1AB", "A 1 QQ2CD", "  A 2 WIDE1-1", "    A 3 c"};
        QTest::newRow("a station not heard for an hour leaves")
            << std::vector<Frame>{{"QQ1AB", "WIDE1-1", "a"},
                                  {"QQ2CD", "WIDE1-1", "c", 1800},
                                  {"QQ3EF", "WIDE1-1", "e", 1801},
                                  {"QQ2CD", "WIDE2-1", "d"}}
            << QStringList{"A 0 QQ2CD", "  A 1 WIDE1-1", "    A 2 c", "  A 3 WIDE2-1", "    A 4 d",
                           "A 5 QQ3EF",  "  A 6 WIDE1-1", "    A 7 e"};
    }

    // Frames recorded all before one rebuild, and one by one with a rebuild after each: the
    // tree the window changed in place is the one a fresh rebuild gives.
    void treeShowsTheHeardList()
    {
        QFETCH(std::vector<Frame>, frames);
        for (const bool oneByOne : {false, true}) {
            init();
            frmDupeList window(ctx());
            QCOMPARE(window.windowTitle(), QStringLiteral("Dupe List"));
            QAbstractItemModelTester consistent(stations(&window),
                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
            for (size_t n = 0; oneByOne && n < frames.size(); ++n) {
                hear({frames[n]});
                window.UpdateDupeList();
                HeardListModel rebuilt(ctx().repeater.heard());
                QCOMPARE(dump(stations(&window)), dump(&rebuilt));
            }
            if (!oneByOne) {
                hear(frames);
                window.UpdateDupeList();
            }
            QTEST(dump(stations(&window)), "tree");
        }
    }

    // The tree keeps what the user opened and selected while frames come; the
    // nodes are QQ2CD's, whose running keys move when QQ1AB gains a frame.
    void rebuildKeepsTheViewState_data()
    {
        QTest::addColumn<std::vector<Frame>>("fed");
        QTest::newRow("a new station") << std::vector<Frame>{{"QQ9ZZ", "WIDE1-1", "z"}};
        QTest::newRow("an earlier station gains a frame") << std::vector<Frame>{{"QQ1AB", "WIDE2-1", "b"}};
        QTest::newRow("the same station again") << std::vector<Frame>{{"QQ2CD", "WIDE2-2", "d"}};
        QTest::newRow("a copy, recorded again") << std::vector<Frame>{{"QQ2CD", "QQ5XY*,WIDE2-1", "c"}};
    }

    void rebuildKeepsTheViewState()
    {
        QFETCH(std::vector<Frame>, fed);
        ctx().settings.Dupe = 30;
        hear({{"QQ1AB", "WIDE1-1", "a"}, {"QQ2CD", "QQ5XY*,WIDE2-1", "c"}});
        // Enough stations to make the tree taller than the 200-pixel window; in a short tree the
        // scroll bar would clamp the 3 set below. The temporary string behind qPrintable lives
        // until hear() returns, which is as long as the bare pointer in Frame is needed.
        for (int n = 0; n < 40; ++n)
            hear({{qPrintable(QStringLiteral("QQ3N%1").arg(n)), "WIDE1-1", "x"}});
        frmDupeList window(ctx());
        window.resize(500, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tree = window.findChild<QTreeView*>(QStringLiteral("trvStations"));
        QAbstractItemModel* model = tree->model();
        const QModelIndex station = model->index(1, 0);
        const QModelIndex path = model->index(0, 0, station);
        tree->expand(station);
        tree->expand(path);
        // Making the data node current also selects it, and the details pane checked below shows
        // that selection.
        tree->setCurrentIndex(model->index(0, 0, path));
        tree->verticalScrollBar()->setValue(3);
        fixture->clock.advance(4);

        hear(fed);
        window.UpdateDupeList();

        // Plain model indexes are not kept valid across a rebuild, so the nodes are looked up
        // again by row. QQ2CD is on row 1 in all four cases, though its key goes from 3 to 5 when
        // QQ1AB gains a frame.
        const QModelIndex stationNow = model->index(1, 0);
        const QModelIndex pathNow = model->index(0, 0, stationNow);
        QCOMPARE(stationNow.data().toString(), QStringLiteral("QQ2CD"));
        QVERIFY(tree->isExpanded(stationNow));
        QVERIFY(tree->isExpanded(pathNow));
        // QQ1AB was never opened, so a rebuild that simply expanded the whole tree would fail
        // here.
        QVERIFY(!tree->isExpanded(model->index(0, 0)));
        QCOMPARE(tree->currentIndex(), model->index(0, 0, pathNow));
        QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList{tree->currentIndex()});
        QCOMPARE(tree->verticalScrollBar()->value(), 3);

        auto* details = window.findChild<QTreeWidget*>(QStringLiteral("lsvDetails"));
        QStringList shown;
        for (int row = 0; row < details->topLevelItemCount(); ++row)
            shown << details->topLevelItem(row)->text(0) + ": " + details->topLevelItem(row)->text(1);
        QCOMPARE(shown.mid(0, 3), (QStringList{"Station: QQ2CD", "Path: QQ5XY*,WIDE2-1", "Data: c"}));
        QVERIFY(shown.at(3).startsWith("Heard: "));
        // The std::string operands make == compare the text; two bare pointers would compare
        // addresses.
        const bool again = fed.front().from == std::string("QQ2CD") && fed.front().data == std::string("c");
        // QQ2CD was heard at second 1. The 42 opening frames, the pause of 4 and the fed frame
        // bring the clock to 47, hence 46 s. The copy is recorded afresh at second 46, hence 1 s.
        QCOMPARE(shown.at(4), again ? QStringLiteral("Age: 1 s") : QStringLiteral("Age: 46 s"));
    }

    // A station leaving moves the rows after it: what was opened and selected is found by its station.
    void rebuildAfterAStationLeftKeepsTheViewState()
    {
        hear({{"QQ1AB", "WIDE1-1", "a"}, {"QQ2CD", "WIDE2-1", "c", 1800}});
        frmDupeList window(ctx());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tree = window.findChild<QTreeView*>(QStringLiteral("trvStations"));
        QAbstractItemModel* model = tree->model();
        tree->expand(model->index(1, 0));
        tree->setCurrentIndex(model->index(0, 0, model->index(1, 0)));

        hear({{"QQ3EF", "WIDE1-1", "e", 1801}}); // QQ1AB not heard for an hour
        window.UpdateDupeList();

        const QModelIndex station = model->index(0, 0);
        QCOMPARE(station.data().toString(), QStringLiteral("QQ2CD"));
        QVERIFY(tree->isExpanded(station));
        QCOMPARE(tree->currentIndex(), model->index(0, 0, station));
    }

    void rebuildKeepsACollapsedNodeCollapsed_data()
    {
        QTest::addColumn<bool>("pathCollapsed"); // else the station itself
        QTest::newRow("a station") << false;
        QTest::newRow("a path under an open station") << true;
    }

    void rebuildKeepsACollapsedNodeCollapsed()
    {
        QFETCH(bool, pathCollapsed);
        hear({{"QQ1AB", "WIDE1-1", "a"}, {"QQ2CD", "WIDE2-1", "c"}});
        frmDupeList window(ctx());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tree = window.findChild<QTreeView*>(QStringLiteral("trvStations"));
        QAbstractItemModel* model = tree->model();
        tree->expand(model->index(0, 0));
        tree->expand(model->index(0, 0, model->index(0, 0)));
        tree->collapse(pathCollapsed ? model->index(0, 0, model->index(0, 0)) : model->index(0, 0));

        hear({{"QQ2CD", "WIDE2-2", "d"}});
        window.UpdateDupeList();

        const QModelIndex station = model->index(0, 0);
        QCOMPARE(station.data().toString(), QStringLiteral("QQ1AB"));
        QVERIFY(!tree->isExpanded(pathCollapsed ? model->index(0, 0, station) : station));
        QCOMPARE(tree->isExpanded(station), pathCollapsed);
    }

    void detailsTellTheAgeAgainstTheDuplicateWindow_data()
    {
        QTest::addColumn<int>("later");
        QTest::addColumn<int>("frame"); // of QQ1AB
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("window");
        // The window includes its last second: with 9 s set, a frame of age 9 still blocks a copy
        // and one of age 10 does not. The third row shows that a later frame ends the window
        // early, even at age 1.
        QTest::newRow("last frame, within") << 9 << 1 << "9 s" << "9 s: a copy now is dropped as a duplicate";
        QTest::newRow("last frame, past") << 10 << 1 << "10 s" << "9 s: over, a copy now is repeated";
        QTest::newRow("an earlier frame") << 0 << 0 << "1 s" << "9 s: a later frame came, a copy now is repeated";
    }

    void detailsTellTheAgeAgainstTheDuplicateWindow()
    {
        QFETCH(int, later);
        QFETCH(int, frame);
        ctx().settings.Dupe = 9;
        hear({{"QQ1AB", "WIDE1-1", "a"}, {"QQ1AB", "WIDE2-1", "b"}});
        // hear() leaves the clock one second past the last frame, so this makes that frame exactly
        // "later" seconds old. For 0 the clock steps back a second, and the earlier frame is then
        // 1 s old.
        fixture->clock.advance(later - 1);
        HeardListModel model(ctx().repeater.heard());
        const QModelIndex path = model.index(frame, 0, model.index(0, 0));
        const auto rows = model.details(path, ctx().clock.utcSeconds(), ctx().settings.Dupe);
        QCOMPARE(rows.size(), size_t(6));
        QCOMPARE(rows[1].second, frame ? QStringLiteral("WIDE2-1") : QStringLiteral("WIDE1-1"));
        QCOMPARE(rows[4].first, QStringLiteral("Age"));
        QTEST(rows[4].second, "age");
        QCOMPARE(rows[5].first, QStringLiteral("Duplicate window"));
        QTEST(rows[5].second, "window");
        // The data node tells the same as its path node.
        QCOMPARE(model.details(model.index(0, 0, path), ctx().clock.utcSeconds(), 9), rows);
    }

    void rebuildFollowsTheListAndTheDetailsPaneStartsEmpty()
    {
        hear({{"QQ1AB", "WIDE1-1", "a"}});
        frmDupeList window(ctx());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(dump(stations(&window)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a"}));

        // The first new frame has the same path as the one before but other data. It gets a path
        // node of its own, not a second data node under the old one.
        hear({{"QQ1AB", "WIDE1-1", "b"}, {"QQ0NEW", "WIDE1-1", "n"}});
        window.UpdateDupeList();
        QCOMPARE(dump(stations(&window)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a", "  A 3 WIDE1-1",
                                                       "    A 4 b", "A 5 QQ0NEW", "  A 6 WIDE1-1", "    A 7 n"}));

        ctx().repeater.forgetHeard(); // the status window was created again
        window.UpdateDupeList();
        QCOMPARE(dump(stations(&window)), QStringList{});

        auto* details = window.findChild<QAbstractItemView*>(QStringLiteral("lsvDetails"));
        QCOMPARE(details->model()->rowCount(), 0); // nothing selected
        auto* splitter = window.findChild<QWidget*>(QStringLiteral("Splitter1"));
        QCOMPARE(splitter->property("Child1").value<QWidget*>(), window.findChild<QWidget*>(QStringLiteral("trvStations")));
        QCOMPARE(splitter->property("Child2").value<QWidget*>(), static_cast<QWidget*>(details));
    }

    void closeBoxUnloadsAndAReopenedWindowIsFresh()
    {
        QMdiArea area;
        area.show();
        hear({{"QQ1AB", "WIDE1-1", "a"}});
        auto* window = new frmDupeList(ctx());
        QSignalSpy unloaded(window, &frmDupeList::unloaded);
        QMdiSubWindow* sub = area.addSubWindow(window);
        // With this attribute closing also schedules the subwindow and the form in it for
        // deletion, so window is not touched after close(). The spy keeps its own count.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        sub->close();
        QCOMPARE(unloaded.count(), 1);

        hear({{"QQ2CD", "", "c"}});
        auto* reopened = new frmDupeList(ctx());
        area.addSubWindow(reopened)->show();
        // No UpdateDupeList() here: a new window fills itself. QQ1AB is back because the form
        // reads the repeater's list, and QQ2CD, heard between the two windows, follows with key 3.
        QCOMPARE(dump(stations(reopened)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a", "A 3 QQ2CD"}));
    }
};

QTEST_MAIN(frmDupeListTest)
#include "frmDupeListTest.moc"
