// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;

namespace kestrin {

// "Test": two text boxes, each with the length of its text beside it.
class FrmTest final : public QWidget {
    Q_OBJECT

public:
    explicit FrmTest(QWidget* parent = nullptr);

private:
    QLineEdit* txtFrom;
    QLineEdit* TxtLenFrom;
    QLineEdit* TxtListFrom;
    QLineEdit* TxtListLen;
};

} // namespace kestrin
