// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HeadlessView.h"

#include "shell/RowText.h"

#include <QAbstractEventDispatcher>

namespace kestrin {

HeadlessView::HeadlessView(std::ostream& out) : out(out)
{
    if (auto* loop = QAbstractEventDispatcher::instance())
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &flushing, [this] { this->out.flush(); });
}

void HeadlessView::addIn(const std::string& line)
{
    ++inRows;
    print("[in] ", line);
}

void HeadlessView::addOut(const std::string& line)
{
    print("[out] ", line);
}

void HeadlessView::removeFirstIn()
{
    if (inRows > 0)
        --inRows;
}

void HeadlessView::setPanel(int panel, const std::string& text)
{
    if (panel < 1 || panel > 3 || panels[panel] == text)
        return;
    panels[panel] = text;
    print("[status] ", text);
}

void HeadlessView::print(const char* tag, const std::string& text)
{
    if (text.empty())
        return;
    out << tag << rowText(text).toUtf8().toStdString() << '\n';
}

} // namespace kestrin
