// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/IGateSetup.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace kestrin {

// The Setup dialog's IGate tab: the [IGate] settings, read by Ok and checked with the rest.
class IGateTab final : public QWidget {
    Q_OBJECT

public:
    explicit IGateTab(QWidget* parent = nullptr);

    void fill(const IGateEntries& entries);
    IGateEntries entries() const;

private:
    QLineEdit* txtIGateServers;
    QLineEdit* txtIGatePasscode;
    QLineEdit* txtIGateCallsign;
    QLineEdit* txtIGateFilter;
    QCheckBox* chkIGateTx;
    QLineEdit* txtHeardMinutes;
    QLineEdit* txtMaxHopsTo;
    QLineEdit* txtTxLimit;
    QLineEdit* txtTxPath;
    QLineEdit* txtStatusMinutes;
    QCheckBox* chkDigiWhenIsDown;
    QLineEdit* txtRfToIsFilter;
    QLineEdit* txtIsToRfFilter;
};

} // namespace kestrin
