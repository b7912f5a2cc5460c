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
    void showWhileLinkAway(const std::string& title, const std::string& text, Icon icon, int link) override;
    // A message of that link still waiting is dropped with those on screen.
    void linkBack(int link) override;
    // A question needs its answer now.
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        return target.ask(title, text, icon);
    }

private:
    struct Message {
        std::string title, text;
        Icon icon;
        int link; // the link it stands for; NoLink for a message as any other
    };
    static constexpr int NoLink = -1;
    void post(Message message);
    void showWaiting();

    QObject& context;
    UserMessages& target;
    std::vector<Message> waiting;
};

// A link's own messages, about the engine it cannot reach: each stands
// while that link is away.
class LinkMessages final : public UserMessages {
public:
    LinkMessages(UserMessages& target, int link) : target(target), link(link) {}

    void show(const std::string& title, const std::string& text, Icon icon) override
    {
        target.showWhileLinkAway(title, text, icon, link);
    }
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        return target.ask(title, text, icon);
    }

private:
    UserMessages& target;
    const int link;
};

} // namespace kestrin
