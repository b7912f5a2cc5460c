// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmStatistics.h"

#include "digipeater/FrameReport.h"
#include "stats/ChannelStatistics.h"
#include "support/FakeClock.h"

#include <QAbstractItemView>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

using namespace kestrin;

namespace {

// Records hand-made frame reports in ChannelStatistics and checks what the statistics window makes
// of them in its charts, tables and labels. Ages in minutes are turned into times on the fake
// clock, which the window also reads, so a report can be a day old without waiting. Widgets are
// found by object name, so a rename in the window must be followed here. The window reads the
// counters when it is built and again on a refresh, so reports are recorded before it is built
// except where the refresh itself is under test.
struct Report {
    int minutesAgo;
    const char* from;
    const char* via;
    const char* message; // empty: repeated
};

} // namespace

// QTest carries test data in QVariants, so the vector must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(std::vector<Report>)

class frmStatisticsTest : public QObject {
    Q_OBJECT

    test::FakeClock clock;
    DigiSettings settings;

    // Places each report on the clock by its age: 300 minutes ago is 18000 s before now, and 1500
    // minutes is 90000 s, past the 86400 s of a day.
    void hear(ChannelStatistics& statistics, const std::vector<Report>& reports)
    {
        for (const Report& r : reports) {
            FrameReport report;
            report.port = 1;
            report.packet.From = r.from;
            report.packet.To = "APRS";
            report.packet.Via = r.via;
            report.packet.Data = "data";
            report.packet.Message = r.message;
            // The flag follows from the message alone, so a row with "Dup Failed" counts as heard
            // but not repeated.
            report.repeated = report.packet.Message.empty();
            statistics.record(report, clock.utcSeconds() - r.minutesAgo * 60);
        }
    }

    // The cast gives null for a series of another type, so the callers rely on the channel chart
    // holding line series only.
    static QList<QLineSeries*> lines(frmStatistics& window)
    {
        QList<QLineSeries*> found;
        for (QAbstractSeries* s : window.findChild<QChartView*>(QStringLiteral("chtChannel"))->chart()->series())
            found << qobject_cast<QLineSeries*>(s);
        return found;
    }

    // Reads through the view's own model, so the cells come in the row order the table has at that
    // moment.
    static QStringList column(frmStatistics& window, const char* table, int col)
    {
        const QAbstractItemModel* model = window.findChild<QAbstractItemView*>(QLatin1String(table))->model();
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row)
            cells << model->index(row, col).data().toString();
        return cells;
    }

private slots:
    // Qt Test runs this once, before the first test. With 300 s of the 600 s gone, reports one to
    // four minutes old still fall into the current bucket.
    void initTestCase() { clock.advance(300); } // five minutes into a bucket

    void chartsShowTheReports_data()
    {
        QTest::addColumn<std::vector<Report>>("reports");
        QTest::addColumn<QList<double>>("latest"); // heard, repeated, not repeated in the last ten minutes
        QTest::addColumn<QStringList>("reasons"); // the bars, most first
        QTest::addColumn<QList<double>>("reasonCounts");
        QTest::addColumn<QString>("reasonsTold");

        QTest::newRow("nothing heard") << std::vector<Report>{} << QList<double>{0, 0, 0} << QStringList{}
                                       << QList<double>{} << QStringLiteral("Every frame heard was repeated");
        // Four reports lie in the last ten minutes, one repeated and three not, which gives 4, 1,
        // 3. The one from 300 minutes ago belongs to an earlier point of the day. If the one from
        // 1500 minutes ago were counted, "Dup Failed" would stand at 3 instead of 2.
        QTest::newRow("mixed") << std::vector<Report>{{1, "STNA", "WIDE1-1", ""},
                                                      {2, "STNA", "WIDE1-1", "Dup Failed"},
                                                      {3, "STNB", "QQ2DG*,WIDE2-1", "Dup Failed"},
                                                      {4, "STNC", "QQ5XX*", "Ignored Digi from QQ5XX"},
                                                      {300, "STNB", "QQ2DG*,WIDE2-1", ""},
                                                      {1500, "OLD", "WIDE1-1", "Dup Failed"}} // over 24 hours
                               << QList<double>{4, 1, 3} << QStringList{"Dup Failed 2", "Ignored Digi from … 1"}
                               << QList<double>{2, 1} << QStringLiteral("Dup Failed 2, Ignored Digi from … 1");
    }

    void chartsShowTheReports()
    {
        QFETCH(std::vector<Report>, reports);
        QFETCH(QList<double>, latest);
        QFETCH(QStringList, reasons);
        QFETCH(QList<double>, reasonCounts);
        QFETCH(QString, reasonsTold);
        ChannelStatistics statistics(settings);
        hear(statistics, reports);
        frmStatistics window(statistics, clock);

        const QList<QLineSeries*> series = lines(window);
        QStringList names;
        for (QLineSeries* s : series) {
            names << s->name();
            // A day has 24 * 60 / 10 = 144 points.
            QCOMPARE(s->count(), 144); // every ten minutes of the day, empty ones too
        }
        // The order matters as well as the names, since the checks below pick the series by index.
        QCOMPARE(names, (QStringList{"Heard", "Repeated", "Not repeated", "Airtime %"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(series[i]->points().last().y(), latest[i]);
        // The percentage has an axis of its own on the right, apart from the counts; the check
        // takes it to be the last one attached.
        QCOMPARE(series[3]->attachedAxes().last()->alignment(), Qt::AlignRight);
        // No exact airtime is expected, only that it is above zero just when something was heard.
        QCOMPARE(series[3]->points().last().y() > 0, latest[0] > 0);

        auto* view = window.findChild<QChartView*>(QStringLiteral("chtReasons"));
        // The bar series has to be there even with nothing heard, because first() needs a list
        // that is not empty.
        auto* bars = qobject_cast<QBarSeries*>(view->chart()->series().first());
        QStringList labels;
        QList<double> counts;
        for (QBarSet* set : bars->barSets()) {
            labels << set->label();
            // Each reason is a bar set of its own with a single value, hence index 0.
            counts << set->at(0);
        }
        QCOMPARE(labels, reasons);
        QCOMPARE(counts, reasonCounts);
        QCOMPARE(view->accessibleDescription(), reasonsTold);
        QCOMPARE(view->accessibleName(), view->chart()->title());
    }

    void tablesSortByEitherColumn()
    {
        ChannelStatistics statistics(settings);
        // STNB is heard twice, STNA and STNC once each. QQ2DG repeated two of the frames and QQ3DG
        // one.
        hear(statistics, {{1, "STNB", "QQ2DG*", ""}, {2, "STNA", "QQ2DG*", ""}, {3, "STNB", "QQ3DG*", ""},
                          {4, "STNC", "WIDE1*", ""}});
        frmStatistics window(statistics, clock);
        // Nothing has been sorted yet, so this is the order the window starts with, the highest
        // count first. STNA and STNC tie, so only the first name is checked below.
        QCOMPARE(column(window, "tblSources", 1), (QStringList{"2", "1", "1"}));
        QCOMPARE(column(window, "tblSources", 0).first(), QStringLiteral("STNB"));
        QCOMPARE(column(window, "tblDigis", 0), (QStringList{"QQ2DG", "QQ3DG"})); // an alias names no station
        window.findChild<QAbstractItemView*>(QStringLiteral("tblSources"))->model()->sort(0, Qt::AscendingOrder);
        QCOMPARE(column(window, "tblSources", 0), (QStringList{"STNA", "STNB", "STNC"}));
    }

    void f5ReadsTheCountersAgainAndTheLabelTellsTheLatest()
    {
        ChannelStatistics statistics(settings);
        frmStatistics window(statistics, clock);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblLatest"));
        QVERIFY(label->text().startsWith(QStringLiteral("Last ten minutes: heard 0,")));
        hear(statistics, {{0, "STNA", "WIDE1-1", ""}, {0, "STNB", "WIDE1-1", "Dup Failed"}});
        QCOMPARE(lines(window).first()->points().last().y(), 0.0); // not before the refresh
        // The key goes to the focused table and not to the window itself, so F5 has to work from
        // inside a child widget.
        window.findChild<QWidget*>(QStringLiteral("tblSources"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(lines(window).first()->points().last().y(), 2.0);
        QVERIFY(label->text().startsWith(QStringLiteral("Last ten minutes: heard 2, repeated 1, not repeated 1,")));
        QCOMPARE(window.findChild<QChartView*>(QStringLiteral("chtChannel"))->accessibleDescription(), label->text());

        // The IGate's line shows once it has counted anything.
        auto* igate = window.findChild<QLabel*>(QStringLiteral("lblIGate"));
        QVERIFY(igate->isHidden());
        // Both counts come after the window's last reading, so the label can change only with the
        // refresh below.
        statistics.igate(IGateCount::Up, "", clock.utcSeconds());
        statistics.igate(IGateCount::NotDown, "over TxLimit", clock.utcSeconds());
        window.refresh();
        // A child is visible only while its window is, so this relies on the show() above.
        QVERIFY(igate->isVisible());
        QCOMPARE(igate->text(), QStringLiteral("IGate, last 24 hours: gated up 1, gated down 0; not down: over TxLimit 1"));
    }
};

QTEST_MAIN(frmStatisticsTest)
#include "frmStatisticsTest.moc"
