#include "shell/ConsoleMessages.h"

namespace kestrin {

void ConsoleMessages::show(const std::string& title, const std::string& text, Icon)
{
    out << title << ": " << text << '\n' << std::flush;
}

} // namespace kestrin
