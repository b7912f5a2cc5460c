// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/UserMessages.h"

#include <QMessageBox>
#include <QPointer>

#include <map>

namespace kestrin {

// Messages to the user as message boxes over the active window; titled
// "Kestrin" when no title is given. A link's message does not wait for Ok:
// its box stays beside the windows, a newer one of the same link in its
// place, and closes itself when that link is back.
class MessageBoxes final : public UserMessages {
public:
    ~MessageBoxes() override
    {
        for (auto& [link, box] : linkBoxes)
            delete box;
    }

    void show(const std::string& title, const std::string& text, Icon icon) override;
    bool ask(const std::string& title, const std::string& text, Icon icon) override;
    void showWhileLinkAway(const std::string& title, const std::string& text, Icon icon, int link) override;
    void linkBack(int link) override;

private:
    std::map<int, QPointer<QMessageBox>> linkBoxes;
};

} // namespace kestrin
