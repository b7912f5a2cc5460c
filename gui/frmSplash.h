// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;

namespace kestrin {

// The splash: product, version, credits. It closes after TmrSplash, on a key
// that types a character, or on a click on its frame (not on its labels or picture).
class frmSplash final : public QWidget {
    Q_OBJECT

public:
    static constexpr int ShowMs = 2000;

    explicit frmSplash(QWidget* parent = nullptr);
    void Form_Load(); // the texts, then the timer

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QFrame* Frame1;
    QLabel* imgLogo;
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblCopyright;
    QLabel* lblCompany;
    QLabel* lblWarning;
    QTimer TmrSplash;
};

} // namespace kestrin
