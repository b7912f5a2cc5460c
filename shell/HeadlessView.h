#pragma once

#include "engine/StatusView.h"

#include <ostream>
#include <string>

namespace kestrin {

// The status window without a window: every non-empty row as one line on the
// stream ("[in] ...", "[out] ..."), and every change of a status panel
// ("[status] ..."). Rows are bytes; the stream gets them as UTF-8.
class HeadlessView final : public StatusView {
public:
    explicit HeadlessView(std::ostream& out) : out(out) {}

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
    int inRows = 0; // the frame handler trims by this count
    std::string panels[4];
};

} // namespace kestrin
