#include "shell/HeadlessView.h"

#include <QAbstractEventDispatcher>
#include <QString>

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
    QByteArray row = QByteArray::fromStdString(text);
    for (char& c : row) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '.'; // one row stays one line
    }
    out << tag << QString::fromLatin1(row).toUtf8().toStdString() << '\n';
}

} // namespace kestrin
