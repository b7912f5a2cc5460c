// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// major.minor.revision, as shown in captions and by --version.
inline std::string versionText()
{
    return std::to_string(KESTRIN_VERSION_MAJOR) + "." + std::to_string(KESTRIN_VERSION_MINOR) + "." +
           std::to_string(KESTRIN_VERSION_PATCH);
}

} // namespace kestrin
