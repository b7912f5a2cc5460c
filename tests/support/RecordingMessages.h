// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

#include <string>
#include <vector>

namespace kestrin::test {

// Every message shown and question asked, and one answer for all of them.
class RecordingMessages final : public UserMessages {
public:
    struct Shown { std::string title, text; Icon icon; };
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
    // Recorded in shown; how often the link's messages were taken down.
    int linkBacks = 0;
    void linkBack() override { ++linkBacks; }
};

} // namespace kestrin::test
