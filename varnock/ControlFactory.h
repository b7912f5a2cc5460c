// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtPlugin>
#include <QStringList>

class QWidget;

namespace varnock {

// The library's class factory: a host asks for a control by its class identifier.
class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    virtual QStringList classIds() const = 0;
    // A new control, or nullptr for an identifier the library does not offer.
    virtual QWidget* create(const QString& classId, QWidget* parent) = 0;
};

} // namespace varnock

#define VarnockControlFactory_iid "org.kestrin.Varnock.ControlFactory/1.0"
Q_DECLARE_INTERFACE(varnock::ControlFactory, VarnockControlFactory_iid)
