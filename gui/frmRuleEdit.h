// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace kestrin {

class SettingsEditing;

// "Edit Rule": edits one entry of the live rule table; Ok stores it.
class frmRuleEdit final : public QDialog {
    Q_OBJECT

public:
    frmRuleEdit(SettingsEditing& settings, int16_t RuleEditIndex, QWidget* parent = nullptr);

private:
    void cmdOk_Click();

    SettingsEditing& settings;
    int16_t RuleEditIndex;
    QLineEdit* txtRule = nullptr;
};

} // namespace kestrin
