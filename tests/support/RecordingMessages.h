// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

#include <string>
#include <vector>

namespace kestrin::test {

// Every message shown and question asked, and one answer for all of them.
class RecordingMessages final : public UserMessages {
public:
    struct Shown { std::string title, text; Icon icon; int link = -1; }; // link: a link's message, as it stands
    std::vector<Shown> shown;
    std::vector<Shown> asked;
    bool answer = true; // what every question is answered
    void show(const std::string& title, const std::string& text, Icon icon) override
    {
        shown.push_back({title, text, icon});
    }
    bool ask(const std::string& title, const std::string& text, Icon icon) override
    {
        asked.push_back({title, text, icon});
        return answer;
    }
    void showWhileLinkAway(const std::string& title, const std::string& text, Icon icon, int link) override
    {
        shown.push_back({title, text, icon, link});
    }
    // The links whose messages were taken down, in turn.
    std::vector<int> linkBacks;
    void linkBack(int link) override { linkBacks.push_back(link); }
};

} // namespace kestrin::test
