// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace kestrin {

namespace {

// Shows the program's messages as Qt message boxes, in two ways. Plain messages and questions go
// through one helper that blocks until the user answers. A box about a link is made on the heap,
// shown without blocking and kept in a map under its link number. The map holds guarded pointers,
// so a box the user has closed reads as null there.
QMessageBox::Icon boxIcon(UserMessages::Icon icon)
{
    switch (icon) {
    case UserMessages::Icon::Information:
        return QMessageBox::Information;
    case UserMessages::Icon::Question:
        return QMessageBox::Question;
    case UserMessages::Icon::Exclamation:
        return QMessageBox::Warning;
    case UserMessages::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QString captionOf(const std::string& title)
{
    return title.empty() ? QStringLiteral("Kestrin") : QString::fromStdString(title);
}

// The box lives on the stack and exec runs a nested event loop, so timers and other events are
// still handled before the pressed button is returned.
int exec(const std::string& title, const std::string& text, UserMessages::Icon icon,
         QMessageBox::StandardButtons buttons)
{
    QMessageBox box(boxIcon(icon), captionOf(title), QString::fromStdString(text), buttons,
                    QApplication::activeWindow());
    return box.exec();
}

} // namespace

void MessageBoxes::show(const std::string& title, const std::string& text, Icon icon)
{
    exec(title, text, icon, QMessageBox::Ok);
}

void MessageBoxes::showWhileLinkAway(const std::string& title, const std::string& text, Icon icon, int link)
{
    // The link's earlier box is closed first, because its entry in the map is overwritten below.
    linkBack(link);
    QPointer<QMessageBox>& linkBox = linkBoxes[link];
    linkBox = new QMessageBox(boxIcon(icon), captionOf(title), QString::fromStdString(text), QMessageBox::Ok,
                              QApplication::activeWindow());
    linkBox->setObjectName(link == 0 ? QStringLiteral("linkBox") : QStringLiteral("linkBox%1").arg(link));
    // Closing deletes the box, which sets the guarded pointer in the map to null.
    linkBox->setAttribute(Qt::WA_DeleteOnClose);
    linkBox->setWindowModality(Qt::NonModal); // the station goes on retrying, and the windows stay usable
    linkBox->show();
    // Stacked down and right by link, so that one link's box leaves the other's in sight.
    linkBox->move(linkBox->pos() + QPoint(link, link) * 48);
}

void MessageBoxes::linkBack(int link)
{
    // Uses find, not the index operator, so that a link without a box adds no entry.
    if (const auto box = linkBoxes.find(link); box != linkBoxes.end() && box->second)
        box->second->close();
}

bool MessageBoxes::ask(const std::string& title, const std::string& text, Icon icon)
{
    return exec(title, text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kestrin
