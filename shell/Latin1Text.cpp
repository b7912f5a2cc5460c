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

QString latin1Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string latin1Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace kestrin
