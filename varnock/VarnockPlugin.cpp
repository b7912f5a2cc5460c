// SPDX-License-Identifier: GPL-3.0-or-later
#include "varnock/VarnockPlugin.h"

#include "varnock/Splitter.h"

namespace varnock {

namespace {
// Offers one control by identifier; listing and creation share this constant, so they cannot
// disagree.
const QString SplitterClassId = QStringLiteral("Varnock.Splitter");
}

QStringList VarnockPlugin::classIds() const
{
    return {SplitterClassId};
}

QWidget* VarnockPlugin::create(const QString& classId, QWidget* parent)
{
    // The match is exact, case included; a non-null parent owns the new widget.
    if (classId == SplitterClassId)
        return new Splitter(parent);
    return nullptr;
}

} // namespace varnock
