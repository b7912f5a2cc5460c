// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMain.h"

#include "digipeater/Context.h"
#include "gui/Metrics.h"
#include "gui/SplitterHost.h"
#include "shell/Latin1Text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>

namespace kestrin {

namespace {

QListWidget* rowList(QWidget* parent, const char* name, const QString& label)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(label);
    list->setFont(courierNew(8.25));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem); // the scroll value is the first visible row
    // Long rows scroll sideways; the bar is always there, so both lists show
    // the same number of rows and can start at the same one.
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return list;
}

} // namespace

frmMain::frmMain(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing,
                 QWidget* parent)
    : QWidget(parent), owned(ctx, store, messages, timing), ctx(ctx),
      lstIn(rowList(this, "lstIn", QStringLiteral("Heard"))),
      lstOut(rowList(this, "lstOut", QStringLiteral("Outcome"))), Splitter1(createSplitter(this, ctx.errorLog)),
      StatusBar1(new QStatusBar(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Digipeater Status"));

    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->lower(); // the panes it places stay above it
    Splitter1->setProperty("SplitterWidth", twipsToPixelsX(this, 50));
    Splitter1->setProperty("Child1", QVariant::fromValue<QWidget*>(lstIn));
    Splitter1->setProperty("Child2", QVariant::fromValue<QWidget*>(lstOut));

    setFocusProxy(lstIn); // the keys go to the lists when the window is chosen
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const QString panelRoles[] = {QStringLiteral("Connection"), QStringLiteral("Digipeater"),
                                  QStringLiteral("Engine version")};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(StatusBar1);
        panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // No accessible name: a screen reader then reads the panel's text, and hears of each change.
        panels[i]->setAccessibleDescription(panelRoles[i]);
        StatusBar1->addWidget(panels[i], i == 0 ? 2 : 1);
    }
    // The IGate's state, shown once it has one: the settings are read after the window is built.
    auto* igatePanel = new QLabel(StatusBar1);
    igatePanel->setObjectName(QStringLiteral("PanelIGate"));
    igatePanel->setAccessibleDescription(QStringLiteral("IGate"));
    StatusBar1->addWidget(igatePanel, 1);
    igatePanel->hide();
    connect(&owned.igate(), &IGateStation::stateChanged, igatePanel, [igatePanel](const std::string& text) {
        igatePanel->setText(rowText(text));
        igatePanel->setVisible(!text.empty());
    });

    connect(&owned.frames(), &FrameHandler::reported, this, &frmMain::showFrame);
    connect(&owned, &Station::panelChanged, this, &frmMain::setPanel);
    // A panel per further link, made when it first tells its state: a station of one engine keeps three.
    connect(&owned, &Station::linkChanged, this, [this](int link, const std::string& text) {
        QLabel*& panel = linkPanels[link];
        if (!panel) {
            panel = new QLabel(StatusBar1);
            panel->setObjectName(QStringLiteral("LinkPanel%1").arg(link));
            panel->setAccessibleDescription(QStringLiteral("Link %1").arg(link));
            StatusBar1->addWidget(panel, 1);
        }
        panel->setText(rowText(text));
    });
    connect(lstIn->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmMain::lstIn_Scroll);
    connect(lstOut->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmMain::lstOut_Scroll);

    // The lists fill the window, so these are the window's own keys, whichever list has the focus.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_T, Qt::CTRL | Qt::Key_S}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &frmMain::testWindowRequested);
    }
}

void frmMain::showFrame(const FrameReport& report)
{
    lstIn->addItem(rowText(report.in1));
    lstIn->addItem(rowText(report.in2));
    if (!report.panel.empty())
        panels[1]->setText(rowText(std::string(report.panel)));
    lstOut->addItem(rowText(report.out1));
    // A refusal's second row is empty: the notice of what to do about it fits there.
    lstOut->addItem(rowText(report.notice.empty() ? report.out2 : report.notice));
    // Each route to another port has a row pair in both lists, so that the rows stay side by side.
    for (const FrameReport::Routed& routed : report.further) {
        lstIn->addItem(rowText(routed.in1));
        lstIn->addItem(QString());
        lstOut->addItem(rowText(routed.out1));
        lstOut->addItem(rowText(routed.out2));
    }
    if (scrollToEnd && !freeze)
        selectLast();
    // One frame's worth, as many rows as this one added.
    if (lstIn->count() > ctx.settings.Buffer) {
        for (QListWidget* list : {lstIn, lstOut})
            for (size_t row = 0; row < 2 * (1 + report.further.size()); ++row)
                delete list->takeItem(0);
    }
}

void frmMain::selectLast()
{
    lstIn->setCurrentRow(lstIn->count() - 1);
    lstOut->setCurrentRow(lstOut->count() - 1);
}

void frmMain::setPanel(int panel, const std::string& text)
{
    if (panel >= 1 && panel <= 3)
        panels[panel - 1]->setText(rowText(text));
}

void frmMain::menuOptionsScroll_Click(bool checked)
{
    scrollToEnd = checked;
    if (checked && lstIn->count() > 0)
        selectLast();
}

void frmMain::ViewMenuFreeze(bool checked)
{
    freeze = checked;
}

QSize frmMain::sizeHint() const
{
    // Two panes of a frame's header line and twenty rows, and the status bar under them.
    const QFontMetrics rows(lstIn->font());
    return {2 * 64 * rows.averageCharWidth(), 20 * rows.lineSpacing() + StatusBar1->sizeHint().height()};
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int barHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
    Splitter1->setGeometry(0, 0, width(), std::max(0, height() - barHeight));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    event->ignore(); // it goes with its station's unload, never on its own
}

void frmMain::lstIn_Scroll(int firstVisibleRow)
{
    ctx.tracer.run("lstIn_Scroll", [&] { follow(lstOut, firstVisibleRow); });
}

void frmMain::lstOut_Scroll(int firstVisibleRow)
{
    ctx.tracer.run("lstOut_Scroll", [&] { follow(lstIn, firstVisibleRow); });
}

void frmMain::follow(QListWidget* list, int firstVisibleRow)
{
    // A list that cannot scroll as far must not pull the leading one back.
    if (following)
        return;
    following = true;
    list->verticalScrollBar()->setValue(firstVisibleRow);
    following = false;
}

} // namespace kestrin
