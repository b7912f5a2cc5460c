// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digipeater/StatusView.h"
#include "shell/Station.h"

#include <QWidget>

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
class frmMain final : public QWidget, public StatusView {
    Q_OBJECT

public:
    frmMain(Context& ctx, SettingsStore& store, UserMessages& messages, StationOptions timing = {},
            QWidget* parent = nullptr);

    void addIn(const std::string& line) override;
    void addOut(const std::string& line) override;
    int inCount() const override;
    void removeFirstIn() override;
    void removeFirstOut() override;
    void selectLast() override;
    void setPanel(int panel, const std::string& text) override;
    void UpdateDupeList() override;
    void UpdateDigiStationsWindow() override;

    // The View Options menu's check marks.
    void menuOptionsScroll_Click(bool checked);
    void ViewMenuFreeze(bool checked);


    Station station;

signals:
    void dupeListChanged();
    void digiStationsChanged();
    void testWindowRequested(); // Ctrl+T or Ctrl+S

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void lstIn_Scroll(int firstVisibleRow);
    void lstOut_Scroll(int firstVisibleRow);
    void follow(QListWidget* list, int firstVisibleRow);

    Context& ctx;
    QListWidget* lstIn;
    QListWidget* lstOut;
    QWidget* Splitter1;
    QStatusBar* StatusBar1;
    QLabel* panels[3];
    bool following = false; // one list is being moved after the other
};

} // namespace kestrin
