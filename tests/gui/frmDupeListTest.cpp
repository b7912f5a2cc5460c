// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDupeList.h"

#include "gui/HeardListModel.h"
#include "support/Fakes.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kestrin;

namespace {

struct Frame {
    const char* from;
    const char* via;
    const char* data;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Frame>)

class frmDupeListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ContextFixture> fixture;

    Context& ctx() { return fixture->ctx; }

    void hear(const std::vector<Frame>& frames)
    {
        for (const Frame& f : frames) {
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
            lines << dump(model, node, depth + 1);
        }
        return lines;
    }

    static QAbstractItemModel* stations(QWidget* window)
    {
        return window->findChild<QAbstractItemView*>(QStringLiteral("trvStations"))->model();
    }

private slots:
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
    }

    void treeShowsTheHeardList()
    {
        QFETCH(std::vector<Frame>, frames);
        frmDupeList window(ctx());
        QCOMPARE(window.windowTitle(), QStringLiteral("Dupe List"));
        QAbstractItemModelTester consistent(stations(&window), QAbstractItemModelTester::FailureReportingMode::QtTest);
        hear(frames);
        window.UpdateDupeList();
        QTEST(dump(stations(&window)), "tree");
    }

    void rebuildFollowsTheListAndKeepsTheDetailsPaneEmpty()
    {
        hear({{"QQ1AB", "WIDE1-1", "a"}});
        frmDupeList window(ctx());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(dump(stations(&window)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a"}));

        hear({{"QQ1AB", "WIDE1-1", "b"}, {"QQ0NEW", "WIDE1-1", "n"}});
        window.UpdateDupeList();
        QCOMPARE(dump(stations(&window)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a", "  A 3 WIDE1-1",
                                                       "    A 4 b", "A 5 QQ0NEW", "  A 6 WIDE1-1", "    A 7 n"}));

        ctx().repeater.forgetHeard(); // the status window was created again
        window.UpdateDupeList();
        QCOMPARE(dump(stations(&window)), QStringList{});

        auto* details = window.findChild<QAbstractItemView*>(QStringLiteral("lsvDetails"));
        QCOMPARE(details->model()->rowCount(), 0);
        QCOMPARE(details->model()->columnCount(), 0);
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
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        sub->close();
        QCOMPARE(unloaded.count(), 1);

        hear({{"QQ2CD", "", "c"}});
        auto* reopened = new frmDupeList(ctx());
        area.addSubWindow(reopened)->show();
        QCOMPARE(dump(stations(reopened)), (QStringList{"A 0 QQ1AB", "  A 1 WIDE1-1", "    A 2 a", "A 3 QQ2CD"}));
    }
};

QTEST_MAIN(frmDupeListTest)
#include "frmDupeListTest.moc"
