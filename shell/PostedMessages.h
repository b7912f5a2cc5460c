// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

#include <QObject>

#include <vector>

namespace kestrin {

// Shows its messages once the event loop is back, not from inside the handler
// that found the fault: a message box there would run its loop in the middle
// of the intake or of a frame. What is still waiting at the end is shown then.
class PostedMessages final : public UserMessages {
public:
    PostedMessages(QObject& context, UserMessages& target) : context(context), target(target) {}
    ~PostedMessages() override { showWaiting(); }

    void show(const std::string& title, const std::string& text, Icon icon) override;
    void showWhileLinkAway(const std::string& title, const std::string& text, Icon icon) override;
    // A link message still waiting is dropped with those on screen.
    void linkBack() override;
    // A question needs its answer now.
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        return target.ask(title, text, icon);
    }

private:
    struct Message {
        std::string title, text;
        Icon icon;
        bool whileLinkAway;
    };
    void post(Message message);
    void showWaiting();

    QObject& context;
    UserMessages& target;
    std::vector<Message> waiting;
};

// The links' own messages, about the engine they cannot reach: each stands
// while the link is away.
class LinkMessages final : public UserMessages {
public:
    explicit LinkMessages(UserMessages& target) : target(target) {}

    void show(const std::string& title, const std::string& text, Icon icon) override
    {
        target.showWhileLinkAway(title, text, icon);
    }
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        return target.ask(title, text, icon);
    }

private:
    UserMessages& target;
};

} // namespace kestrin
