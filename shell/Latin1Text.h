// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kestrin {

// One list row from frame bytes: Latin-1, with control characters shown as
// dots, so that one row stays one line.
QString rowText(const std::string& bytes);
// The same row as UTF-8, appended to out: for a stream, without a QString between.
void appendRowUtf8(std::string& out, std::string_view bytes);

// Frame and settings bytes as window text and back: Latin-1, one character a byte.
QString latin1Text(const std::string& bytes);
std::string latin1Bytes(const QString& text);

} // namespace kestrin
