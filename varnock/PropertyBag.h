// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace varnock {

// A host's saved form of one control: values stored under their names. A
// value equal to its default is not stored, and a missing one reads as it.
class PropertyBag {
public:
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);

    QVariantMap values;
};

} // namespace varnock
