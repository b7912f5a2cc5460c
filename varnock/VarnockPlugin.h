// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "varnock/ControlFactory.h"

#include <QObject>

namespace varnock {

// The library's entry point: Qt's plugin metadata registers it, and the
// factory makes its one control.
class VarnockPlugin final : public QObject, public ControlFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VarnockControlFactory_iid)
    Q_INTERFACES(varnock::ControlFactory)

public:
    QStringList classIds() const override;
    QWidget* create(const QString& classId, QWidget* parent) override;
};

} // namespace varnock
