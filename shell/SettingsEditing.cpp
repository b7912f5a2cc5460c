// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SettingsEditing.h"

#include "config/RuleEditing.h"
#include "config/SettingsStore.h"
#include "config/SetupChecks.h"
#include "digipeater/Context.h"
#include "regions/RegionEditing.h"

namespace kestrin {

// Reads hand out references into the shared Context, while edits change it in place and then emit
// a signal, so a slot called directly by that signal reads the new values. Inserting, moving and
// deleting go through free functions of the same names, and a refused edit returns false without a
// signal. Temporary values are taken out of a copy when the operator's settings are shown or
// saved, which leaves those in force untouched.
const DigiSettings& SettingsEditing::settings() const { return ctx.settings; }
const RuleTable& SettingsEditing::rules() const { return ctx.rules; }
const PortEnabled& SettingsEditing::portEnabled() const { return ctx.portEnabled; }
const PortDescriptions& SettingsEditing::portDescriptions() const { return ctx.portDescriptions; }
const RegionTable& SettingsEditing::regions() const { return ctx.regions; }
const DigiFromTable& SettingsEditing::digiFrom() const { return ctx.digiFrom; }

DigiSettings SettingsEditing::operatorSettings() const
{
    DigiSettings own = ctx.settings;
    if (temporary)
        temporary->undo(own);
    return own;
}

void SettingsEditing::applySetup(const SetupApplied& applied)
{
    // Qualified, because the bare name would find this member function and not the free one.
    kestrin::applySetup(applied, ctx.settings, ctx.rules, ctx.portEnabled);
    // Done before the signals, so that listeners see the temporary values already back over the
    // new ones.
    if (temporary)
        temporary->redo();
    emit settingsChanged();
    emit rulesChanged();
}

void SettingsEditing::setRoutes(const std::array<std::string, MaxRoutes>& routes)
{
    ctx.settings.Routes = routes;
    emit settingsChanged();
}

void SettingsEditing::setRule(size_t index, std::string text)
{
    // The row must exist already: this replaces a rule and never adds one.
    ctx.rules.at(index) = std::move(text);
    emit rulesChanged();
}

void SettingsEditing::deleteRule(size_t row)
{
    // A row past the end changes nothing, so nothing is announced.
    if (row >= ctx.rules.size())
        return;
    kestrin::deleteRule(ctx.rules, row);
    emit rulesChanged();
}

bool SettingsEditing::insertRule(size_t row, std::string text)
{
    if (!kestrin::insertRule(ctx.rules, row, std::move(text)))
        return false;
    emit rulesChanged();
    return true;
}

bool SettingsEditing::moveRule(size_t row, bool up)
{
    if (!kestrin::moveRule(ctx.rules, row, up))
        return false;
    emit rulesChanged();
    return true;
}

bool SettingsEditing::addRegion(double startX, double startY, double endX, double endY)
{
    if (!kestrin::addRegion(ctx.regions, startX, startY, endX, endY))
        return false;
    emit regionsChanged();
    return true;
}

bool SettingsEditing::deleteRegion(size_t row)
{
    if (!kestrin::deleteRegion(ctx.regions, row))
        return false;
    emit regionsChanged();
    return true;
}

bool SettingsEditing::save(std::string* why)
{
    // A value set only for a while must not become permanent in the store.
    DigiSettings own = operatorSettings();
    return SaveSettings({own, ctx.rules, ctx.portEnabled, ctx.digiFrom, ctx.regions}, store, ctx.errorLog, why);
}

} // namespace kestrin
