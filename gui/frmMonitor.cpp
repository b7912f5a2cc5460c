// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMonitor.h"

#include "gui/Metrics.h"
#include "shell/Latin1Text.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrin {

// Lists lines of text in a window, the newest at the bottom, and drops the oldest beyond MaxLines.
// AddMonitorLine decides before it appends whether the view follows the end, then leaves the
// scrolling to one zero-delay timer for a whole burst, with scrollDue as the state the two share.
// Closing the window emits closing() before the event is accepted.
frmMonitor::frmMonitor(QWidget* parent) : QWidget(parent, Qt::Window), lstMonitor(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Monitored Data"));
    lstMonitor->setObjectName(QStringLiteral("lstMonitor"));
    lstMonitor->setAccessibleName(QStringLiteral("Monitored Data"));
    lstMonitor->setFont(courierNew(8.25));
    lstMonitor->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstMonitor);
    resize(twipsToPixels(this, 7275, 4440));
}

void frmMonitor::AddMonitorLine(const std::string& Text)
{
    // Followed while the last line is in view; scrolled back, the lines stay where the reader is.
    const QScrollBar* bar = lstMonitor->verticalScrollBar();
    // Read before addItem, which can raise the maximum. While a scroll is due the bar may lag
    // behind the end, and its position alone would look like a reader who has scrolled back.
    const bool following = scrollDue || bar->value() == bar->maximum();
    lstMonitor->addItem(rowText(Text));
    // One line comes in per call, so removing one is enough: 50001 becomes 50000. takeItem gives
    // the item up to the caller, hence the delete.
    if (lstMonitor->count() > MaxLines)
        delete lstMonitor->takeItem(0);
    if (following && !scrollDue) {
        scrollDue = true;
        QTimer::singleShot(0, this, [this] {
            scrollDue = false;
            lstMonitor->scrollToBottom();
        });
    }
}

void frmMonitor::closeEvent(QCloseEvent* event)
{
    emit closing();
    event->accept();
}

} // namespace kestrin
