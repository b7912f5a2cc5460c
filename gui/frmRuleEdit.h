// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace kestrin {

class SettingsEditing;

// "Edit Rule": edits one entry of the live rule table; Ok stores it. Adding,
// the dialog opens empty and Ok puts the rule in at RuleEditIndex, the rules
// from there on moving down.
class frmRuleEdit final : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Edit, Add };
    frmRuleEdit(SettingsEditing& settings, int16_t RuleEditIndex, Mode mode = Mode::Edit, QWidget* parent = nullptr);

private:
    void cmdOk_Click();

    SettingsEditing& settings;
    int16_t RuleEditIndex;
    Mode mode;
    QLineEdit* txtRule = nullptr;
};

} // namespace kestrin
