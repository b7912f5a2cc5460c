// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// The two line lists and the status bar, as the frame handler drives them.
// Lines are bytes; the window converts them with Latin-1.
class StatusView {
public:
    virtual ~StatusView() = default;
    virtual void addIn(const std::string& line) = 0;  // lstIn
    virtual void addOut(const std::string& line) = 0; // lstOut
    virtual int inCount() const = 0;
    virtual void removeFirstIn() = 0;
    virtual void removeFirstOut() = 0;
    virtual void selectLast() = 0; // last row of both lists
    virtual void setPanel(int panel, const std::string& text) = 0; // 1..3
    virtual void UpdateDupeList() = 0; // the heard list changed while "Dupe List" is checked
    // The digi-from table changed as the Digi Stations window shows it; refreshes that window while it is open.
    virtual void UpdateDigiStationsWindow() = 0;
};

// Shows nothing and keeps only the row count that the trim reads: a station
// without lists to show, as in a dry run or a benchmark.
class RowCountingView : public StatusView {
public:
    void addIn(const std::string&) override { ++rows; }
    void addOut(const std::string&) override {}
    int inCount() const override { return rows; }
    void removeFirstIn() override { --rows; }
    void removeFirstOut() override {}
    void selectLast() override {}
    void setPanel(int, const std::string&) override {}
    void UpdateDupeList() override {}
    void UpdateDigiStationsWindow() override {}

private:
    int rows = 0;
};

// Menu states the handler reads, as plain flags.
struct ViewOptions {
    bool scrollToEnd = true; // "Scroll to end of list"
    bool freeze = false;     // "&Freeze"
    bool dupeList = false;   // "Dupe List"
};

} // namespace kestrin
