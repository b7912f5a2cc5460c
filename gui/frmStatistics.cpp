// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmStatistics.h"

#include "base/Clock.h"
#include "gui/Metrics.h"
#include "stats/ChannelStatistics.h"
#include "stats/StatsTable.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHeaderView>
#include <QBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrin {

namespace {

// Shows the last day's radio traffic as two charts, two tables of calls and two lines of text, all
// drawn from one ChannelStatistics. The constructor builds the widgets once, starts the timer and
// calls refresh(); the timer, the button and F5 lead to the same method. refresh() reads the clock
// once and passes that time to refreshChannel, refreshReasons and the two table fills, which
// replace the old contents in full. Closing the window emits unloaded() only while loaded is set.
const QString ChannelTitle = QStringLiteral("Frames per ten minutes, last 24 hours");
const QString ReasonsTitle = QStringLiteral("Not repeated, by reason, last 24 hours");

// One decimal, so 12.34 becomes "12.3".
QString percentText(double value)
{
    return QString::number(value, 'f', 1);
}

// Distinct at a glance, however many reasons there are; the theme's own run pales towards white.
const QColor ReasonColours[] = {QColor(0x20, 0x9f, 0xdf), QColor(0x99, 0xca, 0x53), QColor(0xf6, 0xa6, 0x25),
                                QColor(0x6d, 0x5f, 0xd5), QColor(0xbf, 0x59, 0x3e), QColor(0x2e, 0x8b, 0x57),
                                QColor(0xc7, 0x15, 0x85), QColor(0x55, 0x55, 0x55)};

// The title serves as the accessible name too. The values that change are put in the accessible
// description, by refreshChannel and refreshReasons.
QChartView* chartView(QWidget* parent, const char* name, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(title);
    // Reached with Tab, so that a screen reader reads its title and latest values.
    view->setFocusPolicy(Qt::StrongFocus);
    // Below this the axis labels and the legend shrink to "..."; the window scrolls instead.
    const QFontMetrics metrics = view->fontMetrics();
    // Measured in the view's own font, so the minimum grows with the text: at 7 pixels a character
    // and 16 a line it is 490 by 256.
    view->setMinimumSize(metrics.averageCharWidth() * 70, metrics.lineSpacing() * 16);
    return view;
}

// The model must outlive its use here and stays with its owner, as setModel doesn't take it over.
// Rows are picked whole and can't be edited.
QTableView* callTable(QWidget* parent, const char* name, QStandardItemModel* model, const QString& title)
{
    model->setHorizontalHeaderLabels({title, QStringLiteral("Frames")});
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(title);
    table->setModel(model);
    table->setSortingEnabled(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // Enabling sorting sorts at once by the header's current column, so the starting order,
    // highest count first, is set after it. A click on a header changes it, and fill() keeps that
    // choice.
    table->sortByColumn(1, Qt::DescendingOrder);
    return table;
}

// Replaces all rows, so a selected row loses its selection with each refresh. The model takes over
// the new items.
void fill(QStandardItemModel* model, const CallCounts& counts, QTableView* table)
{
    // Only the rows go; clear() would take the header labels with them.
    model->setRowCount(0);
    for (const auto& [call, n] : counts) {
        auto* count = new QStandardItem;
        count->setData(n, Qt::DisplayRole); // a number, so the column sorts as one
        model->appendRow({new QStandardItem(QString::fromLatin1(call.c_str())), count});
    }
    // Appended rows stay in the order they arrive until the model is sorted again, so the sort the
    // user last chose is repeated here.
    table->sortByColumn(table->horizontalHeader()->sortIndicatorSection(), table->horizontalHeader()->sortIndicatorOrder());
}

} // namespace

frmStatistics::frmStatistics(const ChannelStatistics& statistics, const Clock& clock, QWidget* parent)
    : QWidget(parent), statistics(statistics), clock(clock)
{
    setObjectName(QStringLiteral("frmStatistics"));
    setWindowTitle(QStringLiteral("Statistics"));

    chtChannel = chartView(this, "chtChannel", ChannelTitle);
    QChart* channel = chtChannel->chart();
    heard = new QLineSeries(channel);
    heard->setName(QStringLiteral("Heard"));
    repeated = new QLineSeries(channel);
    repeated->setName(QStringLiteral("Repeated"));
    notRepeated = new QLineSeries(channel);
    notRepeated->setName(QStringLiteral("Not repeated"));
    airtime = new QLineSeries(channel);
    airtime->setName(QStringLiteral("Airtime %"));
    // pen() returns a copy, which has to be set back after the change. The dashes set airtime,
    // read on the right-hand axis, apart from the three frame counts.
    QPen dashed = airtime->pen();
    dashed.setStyle(Qt::DashLine);
    airtime->setPen(dashed);
    timeAxis = new QDateTimeAxis(channel);
    timeAxis->setFormat(QStringLiteral("HH:mm"));
    // Seven ticks make six gaps, so a day of 24 hours is marked every 4 hours.
    timeAxis->setTickCount(7);
    countAxis = new QValueAxis(channel);
    countAxis->setTitleText(QStringLiteral("Frames"));
    countAxis->setLabelFormat(QStringLiteral("%d"));
    airtimeAxis = new QValueAxis(channel);
    airtimeAxis->setTitleText(QStringLiteral("Airtime %"));
    channel->addAxis(timeAxis, Qt::AlignBottom);
    channel->addAxis(countAxis, Qt::AlignLeft);
    channel->addAxis(airtimeAxis, Qt::AlignRight);
    // The axes are already in the chart, and each series is added before it is attached: Qt Charts
    // refuses to attach an axis to a series that isn't in a chart. Airtime has an axis of its own
    // because a percentage and a frame count share no scale.
    for (QLineSeries* series : {heard, repeated, notRepeated, airtime}) {
        channel->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(series == airtime ? airtimeAxis : countAxis);
    }

    chtReasons = chartView(this, "chtReasons", ReasonsTitle);
    QChart* why = chtReasons->chart();
    // One bar per reason, named in the legend: the names are too long to stand under the bars.
    why->legend()->setAlignment(Qt::AlignRight);
    reasons = new QBarSeries(why);
    reasonAxis = new QBarCategoryAxis(why);
    // There is a single category, so each reason's bar set holds one value and the bars stand side
    // by side.
    reasonAxis->append(QStringLiteral("Last 24 hours"));
    reasonAxis->setVisible(false); // the title says it
    reasonCountAxis = new QValueAxis(why);
    reasonCountAxis->setLabelFormat(QStringLiteral("%d"));
    why->addSeries(reasons);
    why->addAxis(reasonAxis, Qt::AlignBottom);
    why->addAxis(reasonCountAxis, Qt::AlignLeft);
    reasons->attachAxis(reasonAxis);
    reasons->attachAxis(reasonCountAxis);

    sources = new QStandardItemModel(this);
    digis = new QStandardItemModel(this);
    tblSources = callTable(this, "tblSources", sources, QStringLiteral("Source"));
    tblDigis = callTable(this, "tblDigis", digis, QStringLiteral("Heard through"));

    lblLatest = new QLabel(this);
    lblLatest->setObjectName(QStringLiteral("lblLatest"));
    lblLatest->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // The IGate's counts under the charts, once it has counted anything.
    lblIGate = new QLabel(this);
    lblIGate->setObjectName(QStringLiteral("lblIGate"));
    lblIGate->setWordWrap(true);
    lblIGate->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* cmdRefresh = new QPushButton(QStringLiteral("&Refresh (F5)"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    connect(cmdRefresh, &QPushButton::clicked, this, &frmStatistics::refresh);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // F5 acts only while the focus is in this widget or one of its children, so it leaves the key
    // alone elsewhere in a window that holds this widget.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &frmStatistics::refresh);

    // The charts on the left, the two tables one above the other on the right;
    // in a window too small for them, they scroll.
    auto* content = new QWidget;
    // Adding the widgets to this layout moves them from the form into content, which scrolls as a
    // whole.
    auto* layout = new QGridLayout(content);
    layout->addWidget(chtChannel, 0, 0);
    layout->addWidget(chtReasons, 1, 0);
    layout->addWidget(tblSources, 0, 1);
    layout->addWidget(tblDigis, 1, 1);
    layout->addWidget(lblLatest, 2, 0);
    layout->addWidget(cmdRefresh, 2, 1, Qt::AlignRight);
    layout->addWidget(lblIGate, 3, 0, 1, 2);
    // Spare width is shared three to one between the charts and the tables.
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);
    setTabOrder(chtChannel, chtReasons);
    setTabOrder(chtReasons, tblSources);
    setTabOrder(tblSources, tblDigis);
    setTabOrder(tblDigis, cmdRefresh);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrStatistics"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Content follows the size of the window, and scroll bars appear only once it would have to go
    // below its minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    refreshTimer.setInterval(RefreshMs);
    connect(&refreshTimer, &QTimer::timeout, this, &frmStatistics::refresh);
    refreshTimer.start();
    // The first fill doesn't wait for the timer. It must stay last, since it writes to the series,
    // axes, models and labels made above.
    refresh();
}

// Takes the larger in each direction of 14400 by 10800 twips, which is 10 by 7.5 inches, and 130
// characters by 48 lines of the current font. At 10 pixels a character and 20 a line, the second
// is 1300 by 960.
QSize frmStatistics::sizeHint() const
{
    // Room for the legends and the tables' calls at any font size.
    const QSize least = twipsToPixels(this, 14400, 10800);
    const QFontMetrics metrics = fontMetrics();
    return least.expandedTo({metrics.averageCharWidth() * 130, metrics.lineSpacing() * 48});
}

// One reading of the clock serves every part, so that a bucket boundary passing during the refresh
// can't make the charts and tables cover different days.
void frmStatistics::refresh()
{
    const int64_t now = clock.utcSeconds();
    refreshChannel(now);
    refreshReasons(now);
    fill(sources, statistics.topSources(now, ChannelStatistics::DaySeconds, TopCalls), tblSources);
    fill(digis, statistics.topDigis(now, ChannelStatistics::DaySeconds, TopCalls), tblDigis);
}

// Needs at least one slot, oldest first: the time axis and the text below take the first and last
// rows without a check for an empty list.
void frmStatistics::refreshChannel(int64_t now)
{
    const std::vector<ChannelStatistics::Slot> rows = statistics.series(now, ChannelStatistics::DaySeconds);
    QList<QPointF> h, r, n, a;
    double most = 0;
    double busiest = 0;
    for (const ChannelStatistics::Slot& slot : rows) {
        // A QDateTimeAxis places points by milliseconds since the epoch, and slots start at whole
        // seconds: 600 becomes 600000.
        const auto x = static_cast<double>(slot.start) * 1000;
        const Tally& t = slot.tally;
        // Frames sent count towards the airtime as well as those heard, so this line can be high
        // where few frames were heard.
        const double percent = airtimePercent(t.heardMs + t.sentMs, ChannelStatistics::BucketSeconds);
        h.append({x, double(t.heard)});
        r.append({x, double(t.repeated)});
        n.append({x, double(t.notRepeated)});
        a.append({x, percent});
        // The count scale is taken from heard alone, which covers the other two lines as long as
        // neither exceeds it.
        most = std::max(most, double(t.heard));
        busiest = std::max(busiest, percent);
    }
    // One replace per series: one repaint, not one per point.
    heard->replace(h);
    repeated->replace(r);
    notRepeated->replace(n);
    airtime->replace(a);
    // To the end of the last bucket: the whole day, so that the ticks are four hours apart.
    timeAxis->setRange(QDateTime::fromSecsSinceEpoch(rows.front().start),
                       QDateTime::fromSecsSinceEpoch(rows.back().start + ChannelStatistics::BucketSeconds));
    // A tenth is left free above the highest point: 40 frames give 44. The floor of 5 keeps a day
    // without frames from giving an axis from 0 to 0. applyNiceNumbers works from the current
    // range, so it has to follow setRange.
    countAxis->setRange(0, std::max(5.0, most * 1.1));
    countAxis->applyNiceNumbers();
    airtimeAxis->setRange(0, std::max(5.0, busiest * 1.1));
    airtimeAxis->applyNiceNumbers();

    const Tally& last = rows.back().tally;
    const QString latest =
        QStringLiteral("Last ten minutes: heard %1, repeated %2, not repeated %3, airtime %4 %")
            .arg(last.heard)
            .arg(last.repeated)
            .arg(last.notRepeated)
            .arg(percentText(airtimePercent(last.heardMs + last.sentMs, ChannelStatistics::BucketSeconds)));
    // The same text goes to screen readers through the chart and to the label, where it can be
    // selected and copied.
    chtChannel->setAccessibleDescription(latest);
    lblLatest->setText(latest);
}

// Works from one total for the whole day, not from the slots. It fills the IGate line and rebuilds
// the bars, the largest count first.
void frmStatistics::refreshReasons(int64_t now)
{
    const Tally day = statistics.total(now, ChannelStatistics::DaySeconds);
    const std::string igate = igateSummary(day);
    lblIGate->setText(QString::fromStdString("IGate, last 24 hours: " + igate));
    // With no summary the label would hold only its opening words, so it is hidden.
    lblIGate->setVisible(!igate.empty());
    std::vector<std::pair<std::string, int>> byCount(day.reasons.begin(), day.reasons.end());
    // Reasons with equal counts keep the order they have in the tally, so their bars don't swap
    // places between refreshes. Counts of a 3, b 7 and c 3 give b, a, c.
    std::ranges::stable_sort(byCount, [](const auto& a, const auto& b) { return a.second > b.second; });
    // Deletes the old bar sets too; the series owns each set appended below.
    reasons->clear();
    QStringList told;
    int most = 0;
    for (const auto& [reason, n] : byCount) {
        const QString named = QStringLiteral("%1 %2").arg(QString::fromStdString(reason)).arg(n);
        auto* set = new QBarSet(named);
        // told doesn't hold this reason yet, so its size is the bar's index. With eight colours
        // the ninth bar, index 8, takes the first again. The colour goes with the rank, so a
        // reason that changes places changes colour.
        set->setColor(ReasonColours[told.size() % std::size(ReasonColours)]);
        set->append(n);
        reasons->append(set);
        told << named;
        most = std::max(most, n);
    }
    // Wide enough for the longest reason in full: the chart gives its legend a third of its width at most.
    const QFontMetrics legend(chtReasons->chart()->legend()->font());
    int widest = 0;
    for (const QString& named : told)
        widest = std::max(widest, legend.horizontalAdvance(named) + 3 * legend.height());
    // Three times the widest entry, as the legend gets a third. A name of 200 pixels in a font 16
    // high needs 200 + 48 = 248, so the chart needs 744, more than the 490 of 70 characters at 7
    // pixels. With no reasons the 70 characters decide, so the width can shrink again.
    chtReasons->setMinimumWidth(std::max(fontMetrics().averageCharWidth() * 70, 3 * widest));
    // most is 0 when there are no reasons, and the floor of 5 still gives the axis a length.
    reasonCountAxis->setRange(0, std::max(5, most));
    reasonCountAxis->applyNiceNumbers();
    chtReasons->setAccessibleDescription(told.isEmpty() ? QStringLiteral("Every frame heard was repeated")
                                                        : told.join(QStringLiteral(", ")));
}

// loaded is cleared before the signal goes out, so a handler that closes the window again doesn't
// set off a second one.
void frmStatistics::closeEvent(QCloseEvent* event)
{
    if (loaded) {
        loaded = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
