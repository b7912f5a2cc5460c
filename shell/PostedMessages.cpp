// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PostedMessages.h"

#include <QTimer>

#include <utility>

namespace kestrin {

void PostedMessages::show(const std::string& title, const std::string& text, Icon icon)
{
    post({title, text, icon, false});
}

void PostedMessages::showWhileLinkAway(const std::string& title, const std::string& text, Icon icon)
{
    post({title, text, icon, true});
}

void PostedMessages::linkBack()
{
    std::erase_if(waiting, [](const Message& message) { return message.whileLinkAway; });
    target.linkBack();
}

void PostedMessages::post(Message message)
{
    if (waiting.empty())
        QTimer::singleShot(0, &context, [this] { showWaiting(); });
    waiting.push_back(std::move(message));
}

void PostedMessages::showWaiting()
{
    for (const Message& message : std::exchange(waiting, {})) {
        if (message.whileLinkAway)
            target.showWhileLinkAway(message.title, message.text, message.icon);
        else
            target.show(message.title, message.text, message.icon);
    }
}

} // namespace kestrin
