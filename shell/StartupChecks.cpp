// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StartupChecks.h"

#include "base/Text.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace kestrin {

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string inDigiOf(const SettingsStore& store)
{
    return " in [Digi] of " + local(store.fileOf("Kestrin"));
}

} // namespace

std::string callsignNotSetMessage(const std::string& callsign, const SettingsStore& store)
{
    return "The callsign is still " + callsign + ". Set it in " + local(store.fileOf("Kestrin")) +
           ": in section [Digi], the line Callsign=YOURCALL. Then start Kestrin again.";
}

PreparedFolder prepareFolder(const QString& folder, std::string_view option)
{
    PreparedFolder prepared{QDir(folder).absolutePath(), {}};
    const QFileInfo info(prepared.path);
    const std::string path = local(prepared.path);
    if (info.exists() && !info.isDir())
        prepared.problem = path + " is a file, not a folder. Name a folder with " + std::string(option) + ".";
    else if (!QDir().mkpath(prepared.path))
        prepared.problem = "Cannot create the folder " + path + ". Check its path and permissions, or name another with " +
                           std::string(option) + ".";
    return prepared;
}

std::string unwritableFolder(const QString& folder, std::string_view option)
{
    // Asking the file system is the only sure test: permission bits say nothing
    // for root, nor for a read-only mount.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestrin-XXXXXX")));
    if (probe.open())
        return {};
    return "Cannot write to the folder " + local(folder) + ": " + probe.errorString().toStdString() +
           ". Check that this user can write to it, or name another with " + std::string(option) + ".";
}

std::vector<std::string> startupWarnings(const Context& ctx, const SettingsStore& store)
{
    std::vector<std::string> lines = store.notices();
    const DigiSettings& s = ctx.settings;
    if (!s.Enabled)
        lines.push_back("Digipeating is off (Enabled=False" + inDigiOf(store) +
                        "), so nothing heard is repeated. Set Enabled=True to digipeat.");
    if (std::ranges::none_of(ctx.portEnabled, [](bool on) { return on; }))
        lines.push_back("No port is enabled (no PortEnabled N=True" + inDigiOf(store) +
                        "), so nothing heard is repeated. Set PortEnabled 0=True for the engine's first port, "
                        "shown as Port=1.");
    // The beacon timer sends while the sub-alias is not the callsign, once a position is known.
    const std::string subAlias = trimBlanks(s.SubAlias);
    if (!subAlias.empty() && s.SubAlias != s.Callsign && (s.Latitude.empty() || s.Longitude.empty()))
        lines.push_back("Beacons are set (as " + subAlias + ", every " + std::to_string(s.DigiTxInterval) +
                        " minutes) but the station's position is not known, so none are sent. Set Latitude and "
                        "Longitude" + inDigiOf(store) + ", in the form 51.30.00N and 000.10.00W.");
    return lines;
}

void tellAtStart(Context& ctx, UserMessages& messages, const std::string& text, UserMessages::Icon icon)
{
    messages.show("Kestrin", text, icon);
    ctx.errorLog.AppendNotice("Kestrin: " + text);
}

} // namespace kestrin
