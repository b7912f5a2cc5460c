// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"

#include <QObject>

#include <string>

namespace kestrin {

// The digi-from table as the user edits it: each change is announced, so
// whatever shows the table follows without being called by the editor.
// Received frames change the table too; their reports say so.
class DigiFromEditing final : public QObject {
    Q_OBJECT

public:
    explicit DigiFromEditing(DigiFromTable& table) : digiFrom(table) {}

    const DigiFromTable& table() const { return digiFrom; }

    // Whether frames repeated through the named digipeater are repeated again.
    void allowRepeatsThrough(const std::string& callsign, bool allowed);
    void clearAll();
    void resetCounters();

signals:
    void changed();

private:
    DigiFromTable& digiFrom;
};

} // namespace kestrin
