// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

namespace kestrin {

// Messages to the user as message boxes over the active window; titled
// "Kestrin" when no title is given.
class MessageBoxes final : public UserMessages {
public:
    void show(const std::string& title, const std::string& text, Icon icon) override;
    bool ask(const std::string& title, const std::string& text, Icon icon) override;
};

} // namespace kestrin
