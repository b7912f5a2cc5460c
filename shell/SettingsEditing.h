// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"
#include "base/DigiSettings.h"
#include "base/RegionTable.h"

#include <QObject>

#include <cstddef>
#include <string>

namespace kestrin {

struct Context;
struct SetupApplied;
class SettingsStore;

// Values the station sets in memory for a while on its own, such as fill-in
// digipeating while APRS-IS is away: the Setup dialog shows, and the store
// keeps, the operator's values under them.
class TemporarySettings {
public:
    // The operator's values put back into a copy of the settings.
    virtual void undo(DigiSettings& settings) const = 0;
    // After the operator's change: in force again over the new values, where they still apply.
    virtual void redo() = 0;

protected:
    ~TemporarySettings() = default;
};

// The settings, the rule table, the port switches and the region table as
// the user edits them: each change is announced, so whatever shows them
// follows without being called by the editor.
class SettingsEditing final : public QObject {
    Q_OBJECT

public:
    SettingsEditing(Context& ctx, SettingsStore& store, TemporarySettings* temporary = nullptr)
        : ctx(ctx), store(store), temporary(temporary)
    {
    }

    // The settings in force.
    const DigiSettings& settings() const;
    // The settings as the operator set them: what the Setup dialog shows.
    DigiSettings operatorSettings() const;
    const RuleTable& rules() const;
    const PortEnabled& portEnabled() const;
    const PortDescriptions& portDescriptions() const;
    const RegionTable& regions() const;
    // The digipeaters heard, with their positions: the region editor shows them.
    const DigiFromTable& digiFrom() const;

    // What the Setup dialog's Ok writes: settings, rules and port switches.
    void applySetup(const SetupApplied& applied);
    void setRule(size_t index, std::string text);
    void setRoutes(const std::array<std::string, MaxRoutes>& routes);
    void deleteRule(size_t row);
    // False, changing nothing, when the rule cannot go there (see RuleEditing).
    bool insertRule(size_t row, std::string text);
    bool moveRule(size_t row, bool up);
    // False, changing nothing, when the region cannot be stored.
    bool addRegion(double startX, double startY, double endX, double endY);
    // The used region at row; false, changing nothing, when there is none.
    bool deleteRegion(size_t row);

    // Every stored record to the store; false (the reason in *why) when it could not be written.
    bool save(std::string* why);

signals:
    void settingsChanged(); // the port switches among them
    void rulesChanged();
    void regionsChanged();

private:
    Context& ctx;
    SettingsStore& store;
    TemporarySettings* temporary;
};

} // namespace kestrin
