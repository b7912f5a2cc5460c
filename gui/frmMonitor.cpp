// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMonitor.h"

#include "gui/Metrics.h"
#include "shell/RowText.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace kestrin {

// Keeps a scrolling list of text lines in a window of its own: lines are appended at the bottom,
// and closing the window announces it through closing().
frmMonitor::frmMonitor(QWidget* parent) : QWidget(parent, Qt::Window), lstMonitor(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Monitored Data"));
    lstMonitor->setObjectName(QStringLiteral("lstMonitor"));
    lstMonitor->setAccessibleName(QStringLiteral("Monitored Data"));
    lstMonitor->setFont(courierNew(8.25));
    // The view measures one row and reuses its height, which matters with up to 50000 of them.
    lstMonitor->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstMonitor);
    resize(twipsToPixels(this, 7275, 4440));
}

void frmMonitor::AddMonitorLine(const std::string& Text)
{
    lstMonitor->addItem(rowText(Text));
    // takeItem hands ownership to the caller, hence the delete; one removal suffices as each call
    // adds one line.
    if (lstMonitor->count() > MaxLines)
        delete lstMonitor->takeItem(0);
}

void frmMonitor::closeEvent(QCloseEvent* event)
{
    emit closing();
    event->accept();
}

} // namespace kestrin
