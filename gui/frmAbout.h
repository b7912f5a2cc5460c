// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrin {

class UserMessages;

// Starts a system-information viewer found on the PATH; otherwise says that none is available.
void StartSysInfo(UserMessages& messages);

// "About Kestrin": title, version, description, notice.
class frmAbout final : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(UserMessages& messages, QWidget* parent = nullptr);

private:
    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};

} // namespace kestrin
