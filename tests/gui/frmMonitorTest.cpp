// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMonitor.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>

using namespace kestrin;

// Fills the monitor window through AddMonitorLine and reads the outcome from its list and scroll
// bar, found by object name. One test overfills the list to see which lines stay; the other moves
// the scroll bar to see when new lines pull the view along.
class frmMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheNewestLinesUpToTheCap()
    {
        frmMonitor monitor;
        const int over = 3;
        for (int n = 0; n < frmMonitor::MaxLines + over; ++n)
            monitor.AddMonitorLine("line " + std::to_string(n));

        auto* lstMonitor = monitor.findChild<QListWidget*>(QStringLiteral("lstMonitor"));
        QVERIFY(lstMonitor);
        QCOMPARE(frmMonitor::MaxLines, 50000);
        QCOMPARE(lstMonitor->count(), 50000);
        QCOMPARE(lstMonitor->item(0)->text(), QStringLiteral("line %1").arg(over));
        QCOMPARE(lstMonitor->item(49999)->text(), QStringLiteral("line %1").arg(frmMonitor::MaxLines + over - 1));
    }

    // New lines are followed from the end; a reader scrolled back keeps the place.
    void followsNewLinesOnlyFromTheEnd()
    {
        frmMonitor monitor;
        monitor.show();
        auto* lstMonitor = monitor.findChild<QListWidget*>(QStringLiteral("lstMonitor"));
        QScrollBar* bar = lstMonitor->verticalScrollBar();
        for (int n = 0; n < 200; ++n)
            monitor.AddMonitorLine("line " + std::to_string(n));
        // The list lays out its items through posted events, so the scroll range is current only
        // after these have run.
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        bar->setValue(bar->maximum() / 2);
        const int readingAt = bar->value();
        monitor.AddMonitorLine("one more");
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), readingAt);
    }
};

QTEST_MAIN(frmMonitorTest)
#include "frmMonitorTest.moc"
