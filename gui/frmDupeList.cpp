// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDupeList.h"

#include "digipeater/Context.h"
#include "digipeater/FrameHandler.h"
#include "gui/HeardListModel.h"
#include "gui/Metrics.h"
#include "gui/SplitterHost.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>

namespace kestrin {

frmDupeList::frmDupeList(Context& ctx, QWidget* parent)
    : QWidget(parent), stations(new HeardListModel(ctx.repeater.heard(), this))
{
    setObjectName(QStringLiteral("frmDupeList"));
    setWindowTitle(QStringLiteral("Dupe List"));

    Splitter1 = createSplitter(this, ctx.errorLog);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    trvStations = new QTreeView(this);
    trvStations->setObjectName(QStringLiteral("trvStations"));
    trvStations->setModel(stations);
    trvStations->setAccessibleName(QStringLiteral("Stations"));
    trvStations->setHeaderHidden(true);
    // Long paths and data scroll sideways instead of being cut short.
    trvStations->header()->setStretchLastSection(false);
    trvStations->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    trvStations->header()->setResizeContentsPrecision(0); // the rows in sight: a reset measures no more
    trvStations->setUniformRowHeights(true);
    lsvDetails = new QTreeWidget(this);
    lsvDetails->setObjectName(QStringLiteral("lsvDetails"));
    lsvDetails->setAccessibleName(QStringLiteral("Details"));
    lsvDetails->setColumnCount(0);
    lsvDetails->setRootIsDecorated(false);

    Splitter1->setProperty("SplitterWidth", twipsToPixelsX(this, 50));
    Splitter1->setProperty("Child1", QVariant::fromValue<QWidget*>(trvStations));
    Splitter1->setProperty("Child2", QVariant::fromValue<QWidget*>(lsvDetails));
}

QSize frmDupeList::sizeHint() const
{
    return twipsToPixels(this, 8475, 6180);
}

void frmDupeList::UpdateDupeList()
{
    stations->refresh();
}

void frmDupeList::follow(const FrameHandler& frames)
{
    disconnect(following);
    following = connect(&frames, &FrameHandler::reported, this, [this](const FrameReport& report) {
        if (report.heardChanged)
            stations->refresh();
    });
    stations->refresh();
}

void frmDupeList::resizeEvent(QResizeEvent*)
{
    Splitter1->setGeometry(rect());
}

void frmDupeList::closeEvent(QCloseEvent* event)
{
    if (loaded) {
        loaded = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
