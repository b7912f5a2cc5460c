// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

#include <ostream>

namespace kestrin {

// Messages to the user as "Title: text" lines, for a station without windows.
class ConsoleMessages final : public UserMessages {
public:
    explicit ConsoleMessages(std::ostream& out) : out(out) {}
    void show(const std::string& title, const std::string& text, Icon icon) override;
    bool ask(const std::string& title, const std::string& text, Icon icon) override; // No, after saying what was asked

private:
    std::ostream& out;
};

} // namespace kestrin
