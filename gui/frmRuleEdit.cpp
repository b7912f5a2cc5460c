// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmRuleEdit.h"

#include "gui/Metrics.h"
#include "shell/Latin1Text.h"
#include "shell/SettingsEditing.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// Shows one rule as text in a dialog of fixed size and writes it back when Ok is pressed. The
// constructor fills the field from the rule at RuleEditIndex, or leaves it empty when adding.
// cmdOk_Click then replaces that rule or inserts a new one, while Cancel rejects the dialog with
// nothing stored. The text is converted from Latin-1 for the field and back to bytes for the
// settings.
constexpr int DialogWidth = 8340, DialogHeight = 1950; // 1/1440 inch

// The accessible name is the caption without its ampersands, so "&C&lear" is read as "Clear".
// Auto-default is off so that Enter stays with the one default button, whichever button has the
// focus. The button starts without a parent; the dialog takes it over through the layout.
QPushButton* button(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(QString(caption).remove(u'&'));
    button->setAutoDefault(false);
    return button;
}

} // namespace

frmRuleEdit::frmRuleEdit(SettingsEditing& settings, int16_t RuleEditIndex, Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings(settings), RuleEditIndex(RuleEditIndex), mode(mode)
{
    setObjectName(QStringLiteral("frmRuleEdit"));
    setWindowTitle(QStringLiteral("Edit Rule"));

    // When editing, RuleEditIndex must name an existing rule, as its text is read here. When
    // adding, the index isn't used until Ok.
    txtRule = new QLineEdit(mode == Mode::Add ? QString()
                                              : latin1Text(settings.rules().at(static_cast<size_t>(RuleEditIndex))));
    txtRule->setObjectName(QStringLiteral("txtRule"));
    txtRule->setAccessibleName(QStringLiteral("Rule"));

    auto* cmdOk = button("cmdOk", QStringLiteral("&Ok"));
    auto* cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"));
    auto* cmdTest = button("cmdTest", QStringLiteral("&Test"));
    auto* cmdClear = button("cmdClear", QStringLiteral("&C&lear"));
    cmdOk->setDefault(true);
    cmdTest->setEnabled(false);
    cmdClear->setEnabled(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmRuleEdit::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdClear);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtRule);
    layout->addStretch();
    layout->addLayout(buttons);

    // The larger of the two sizes in each direction, so that a large font doesn't cut the contents
    // off. It has to come after the layout is filled, because sizeHint() is worked out from it.
    setFixedSize(twipsToPixels(this, DialogWidth, DialogHeight).expandedTo(sizeHint()));
}

// Editing stores the text even when it is empty; adding skips an empty text. The dialog is
// accepted either way, so an accepted result doesn't prove that a rule was inserted.
void frmRuleEdit::cmdOk_Click()
{
    const auto row = static_cast<size_t>(RuleEditIndex);
    // An empty rule put in before others would end the list there.
    if (mode == Mode::Edit)
        settings.setRule(row, latin1Bytes(txtRule->text()));
    else if (!txtRule->text().isEmpty())
        settings.insertRule(row, latin1Bytes(txtRule->text()));
    accept();
}

} // namespace kestrin
