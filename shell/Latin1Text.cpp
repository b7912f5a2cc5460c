// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Latin1Text.h"

#include <QByteArray>

namespace kestrin {

QString rowText(const std::string& bytes)
{
    QByteArray row = QByteArray::fromStdString(bytes);
    for (char& c : row) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '.';
    }
    return QString::fromLatin1(row);
}

void appendRowUtf8(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            out += '.';
        else if (byte < 0x80)
            out += c;
        else
            out.append({static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))});
    }
}

QString latin1Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string latin1Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace kestrin
