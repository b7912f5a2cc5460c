// SPDX-License-Identifier: GPL-3.0-or-later
#include "varnock/PropertyBag.h"

namespace varnock {

// Stores values by their difference from a default, so a read should pass the same default as the
// write.
QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    return values.value(name, defaultValue);
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    // Without the removal an older value would outlive a return to the default.
    if (value == defaultValue)
        values.remove(name);
    else
        values.insert(name, value);
}

} // namespace varnock
