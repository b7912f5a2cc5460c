// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FrmTest.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>

namespace kestrin {

namespace {

// Builds a small form of two text boxes, each with a box beside it that shows how long its text
// is. The constructor makes the four boxes as children of the form, places them in a grid of two
// rows and links each pair through textChanged, so no slot or stored length is needed. A length
// box stays empty until its text first changes.
QLineEdit* textBox(QWidget* parent, const char* name, const QString& label)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    return box;
}

// Each change of the text writes its length, in characters, into the box beside it.
void showLength(QLineEdit* text, QLineEdit* length)
{
    // The length box is the connection's context object, so the link ends when either box is
    // destroyed.
    QObject::connect(text, &QLineEdit::textChanged, length,
                     [length](const QString& changed) { length->setText(QString::number(changed.size())); });
}

} // namespace

FrmTest::FrmTest(QWidget* parent)
    : QWidget(parent), txtFrom(textBox(this, "txtFrom", QStringLiteral("From"))),
      TxtLenFrom(textBox(this, "TxtLenFrom", QStringLiteral("Length of From"))),
      TxtListFrom(textBox(this, "TxtListFrom", QStringLiteral("List From"))),
      TxtListLen(textBox(this, "TxtListLen", QStringLiteral("Length of List From")))
{
    setObjectName(QStringLiteral("FrmTest"));
    setWindowTitle(QStringLiteral("Test"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(9.75);
    font.setBold(true);
    setFont(font);

    auto* layout = new QGridLayout(this);
    layout->addWidget(txtFrom, 0, 0);
    layout->addWidget(TxtLenFrom, 0, 1);
    layout->addWidget(TxtListFrom, 1, 0);
    layout->addWidget(TxtListLen, 1, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);
    showLength(txtFrom, TxtLenFrom);
    showLength(TxtListFrom, TxtListLen);
}

} // namespace kestrin
