// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PostedMessages.h"

#include <QTimer>

#include <utility>

namespace kestrin {

// Queues messages and shows the batch from one zero-delay timer, started by the first message into
// an empty queue.
void PostedMessages::show(const std::string& title, const std::string& text, Icon icon)
{
    if (waiting.empty())
        QTimer::singleShot(0, &context, [this] { showWaiting(); });
    waiting.push_back({title, text, icon});
}

void PostedMessages::showWaiting()
{
    // Emptied before showing, so a message posted meanwhile starts a new batch with its own timer.
    for (const Message& message : std::exchange(waiting, {}))
        target.show(message.title, message.text, message.icon);
}

} // namespace kestrin
