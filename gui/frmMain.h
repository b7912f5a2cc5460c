// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/Station.h"

#include <QWidget>

#include <map>

class QLabel;
class QListWidget;
class QStatusBar;

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;

// "Digipeater Status": the view of the station. What was heard (lstIn) and
// what was done with it (lstOut), row for row, over a three-panel status bar.
// It cannot be closed on its own; it goes when its station has unloaded.
class frmMain final : public QWidget {
    Q_OBJECT

public:
    frmMain(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing = {},
            QWidget* parent = nullptr);

    Station& station() { return owned; }

    void setPanel(int panel, const std::string& text); // 1..3

    // The View Options menu's check marks.
    void menuOptionsScroll_Click(bool checked);
    void ViewMenuFreeze(bool checked);

signals:
    void testWindowRequested(); // Ctrl+T or Ctrl+S

protected:
    // The panes are placed by hand, so no layout says how large the window
    // likes to be: Cascade gives it this, not a bare title bar.
    QSize sizeHint() const override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Both lists get the frame's rows, follow the end unless frozen, and keep to Buffer rows.
    void showFrame(const FrameReport& report);
    void selectLast();
    void lstIn_Scroll(int firstVisibleRow);
    void lstOut_Scroll(int firstVisibleRow);
    void follow(QListWidget* list, int firstVisibleRow);

    Station owned; // it lives and dies with the window
    Context& ctx;
    QListWidget* lstIn;
    QListWidget* lstOut;
    QWidget* Splitter1;
    QStatusBar* StatusBar1;
    QLabel* panels[3];
    std::map<int, QLabel*> linkPanels; // by further link, 1 first
    bool following = false; // one list is being moved after the other
    bool scrollToEnd = true;  // "Scroll to end of list"
    bool freeze = false;      // "&Freeze"
};

} // namespace kestrin
