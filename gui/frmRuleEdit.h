// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace kestrin {

// "Edit Rule": edits one entry of the live rule table.
class frmRuleEdit final : public QDialog {
    Q_OBJECT

public:
    frmRuleEdit(RuleTable& rules, int16_t RuleEditIndex, QWidget* parent = nullptr);

private:
    void cmdOk_Click();

    RuleTable& rules;
    int16_t RuleEditIndex;
    QLineEdit* txtRule = nullptr;
};

} // namespace kestrin
