#pragma once

#include <QString>

#include <string>

namespace kestrin {

// One list row from frame bytes: Latin-1, with control characters shown as
// dots, so that one row stays one line.
QString rowText(const std::string& bytes);

} // namespace kestrin
