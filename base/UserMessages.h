// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// Messages a person must read: boxes under the windows, "Title: text" on
// standard error when headless, a record in tests.
class UserMessages {
public:
    enum class Icon { Information, Question, Exclamation, Critical };
    virtual ~UserMessages() = default;
    virtual void show(const std::string& title, const std::string& text, Icon icon) = 0;
    // A Yes/No confirmation; true for Yes. Without a person to ask, the answer is No.
    virtual bool ask(const std::string& title, const std::string& text, Icon icon) = 0;
    // A message about the link to an engine, which stands only while that link
    // is away: linkBack of the same link takes it down, and no other link's
    // does. Where nothing stays on screen, it is a message as any other.
    virtual void showWhileLinkAway(const std::string& title, const std::string& text, Icon icon,
                                   [[maybe_unused]] int link)
    {
        show(title, text, icon);
    }
    virtual void linkBack([[maybe_unused]] int link) {}
};

} // namespace kestrin
