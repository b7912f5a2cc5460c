// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

class QChartView;
class QBarSeries;
class QLabel;
class QLineSeries;
class QStandardItemModel;
class QTableView;
class QValueAxis;
class QDateTimeAxis;
class QBarCategoryAxis;

namespace kestrin {

class ChannelStatistics;
class Clock;

// "Statistics": the channel's last 24 hours, from the station's counters: a
// chart of heard, repeated and not repeated frames per ten minutes with the
// airtime, a chart of the reasons frames were not repeated, and the top
// sources and digipeaters, and the IGate's counts. It reads the counters only when it refreshes, once
// a minute or on F5, so it costs the frames nothing in between.
class frmStatistics final : public QWidget {
    Q_OBJECT

public:
    static constexpr int RefreshMs = 60000;
    static constexpr int TopCalls = 20;

    frmStatistics(const ChannelStatistics& statistics, const Clock& clock, QWidget* parent = nullptr);

    void refresh();
    QSize sizeHint() const override;

signals:
    // The window is being unloaded: the main window unchecks its menu item.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshChannel(int64_t now);
    void refreshReasons(int64_t now);

    const ChannelStatistics& statistics;
    const Clock& clock;
    QTimer refreshTimer;
    QChartView* chtChannel;
    QChartView* chtReasons;
    QLineSeries* heard;
    QLineSeries* repeated;
    QLineSeries* notRepeated;
    QLineSeries* airtime;
    QDateTimeAxis* timeAxis;
    QValueAxis* countAxis;
    QValueAxis* airtimeAxis;
    QBarSeries* reasons;
    QBarCategoryAxis* reasonAxis;
    QValueAxis* reasonCountAxis;
    QStandardItemModel* sources;
    QStandardItemModel* digis;
    QTableView* tblSources;
    QTableView* tblDigis;
    QLabel* lblLatest;
    QLabel* lblIGate;
    bool loaded = true;
};

} // namespace kestrin
