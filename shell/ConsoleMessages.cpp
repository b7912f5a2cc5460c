// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ConsoleMessages.h"

namespace kestrin {

void ConsoleMessages::show(const std::string& title, const std::string& text, Icon)
{
    // Flushed at once, so a message is not left in the buffer.
    out << title << ": " << text << '\n' << std::flush;
}

bool ConsoleMessages::ask(const std::string& title, const std::string& text, Icon icon)
{
    // Nobody can answer, so the question is printed together with its answer.
    show(title, text + " (No)", icon);
    return false;
}

} // namespace kestrin
