// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Latin1Text.h"

#include <QByteArray>

#include <algorithm>

namespace kestrin {

// Converts frame and settings bytes to window text and back as Latin-1, with dots for ASCII
// control characters in the two row functions.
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
    // Printable ASCII, nearly all of a row, goes in by runs.
    while (!bytes.empty()) {
        const auto other = std::ranges::find_if(bytes, [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte >= 0x7F;
        });
        const auto run = static_cast<size_t>(other - bytes.begin());
        out.append(bytes.substr(0, run));
        if (run == bytes.size())
            return;
        // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
        // = 0xA9.
        const auto byte = static_cast<unsigned char>(bytes[run]);
        if (byte < 0x80)
            out += '.';
        else
            out.append({static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))});
        bytes.remove_prefix(run + 1);
    }
}

QString latin1Text(const std::string& bytes)
{
    // The explicit size keeps the text whole when the bytes hold a zero.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string latin1Bytes(const QString& text)
{
    // Characters above U+00FF have no Latin-1 byte, so they do not survive the way back.
    return text.toLatin1().toStdString();
}

} // namespace kestrin
