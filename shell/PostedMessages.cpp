// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PostedMessages.h"

#include <QTimer>

#include <utility>

namespace kestrin {

// Queues messages and passes them to the target from a zero-delay timer on context.
void PostedMessages::show(const std::string& title, const std::string& text, Icon icon)
{
    post({title, text, icon, NoLink});
}

void PostedMessages::showWhileLinkAway(const std::string& title, const std::string& text, Icon icon, int link)
{
    post({title, text, icon, link});
}

void PostedMessages::linkBack(int link)
{
    std::erase_if(waiting, [link](const Message& message) { return message.link == link; });
    target.linkBack(link);
}

void PostedMessages::post(Message message)
{
    // Only a message entering an empty queue sets a timer; those after it share that one.
    if (waiting.empty())
        QTimer::singleShot(0, &context, [this] { showWaiting(); });
    waiting.push_back(std::move(message));
}

void PostedMessages::showWaiting()
{
    // The queue is emptied before anything is shown, so a message posted while a box is open joins
    // a fresh queue and leaves this loop undisturbed.
    for (const Message& message : std::exchange(waiting, {})) {
        if (message.link != NoLink)
            target.showWhileLinkAway(message.title, message.text, message.icon, message.link);
        else
            target.show(message.title, message.text, message.icon);
    }
}

} // namespace kestrin
