// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digipeater/StatusView.h"

#include <QObject>

#include <ostream>
#include <string>

namespace kestrin {

// The status window without a window: every non-empty row as one line on the
// stream ("[in] ...", "[out] ..."), and every change of a status panel
// ("[status] ..."). Rows are bytes; the stream gets them as UTF-8. The
// stream is flushed once per pass of the event loop, not once per line.
class HeadlessView final : public StatusView {
public:
    explicit HeadlessView(std::ostream& out);

    void addIn(const std::string& line) override;
    void addOut(const std::string& line) override;
    int inCount() const override { return inRows; }
    void removeFirstIn() override;
    void removeFirstOut() override {}
    void selectLast() override {}
    void setPanel(int panel, const std::string& text) override;
    void UpdateDupeList() override {}
    void UpdateDigiStationsWindow() override {}

private:
    void print(const char* tag, const std::string& text);

    std::ostream& out;
    QObject flushing; // ends the flush connection with the view
    int inRows = 0; // the frame handler trims by this count
    std::string panels[4];
};

} // namespace kestrin
