// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <string>

class QListWidget;

namespace kestrin {

// "Monitored Data": the codec's trace of every frame received, in a window of its own.
class frmMonitor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxLines = 50000; // the oldest go first

    explicit frmMonitor(QWidget* parent = nullptr);

    void AddMonitorLine(const std::string& Text);

signals:
    void closing(); // by its own close box, or by the menu

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* lstMonitor;
    bool scrollDue = false; // a burst of lines is scrolled to once, when it has been listed
};

} // namespace kestrin
