#include "shell/HeadlessView.h"

namespace kestrin {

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
    std::string line = tag;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            line += '.'; // one row stays one line
        } else if (byte < 0x80) {
            line += c;
        } else { // Latin-1 to UTF-8
            line += static_cast<char>(0xC0 | (byte >> 6));
            line += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    line += '\n';
    out << line << std::flush;
}

} // namespace kestrin
