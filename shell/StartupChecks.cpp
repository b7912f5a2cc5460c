// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StartupChecks.h"

#include "network/AprsBeacon.h"
#include "shell/WebPlace.h"
#include "stats/Telemetry.h"

#include "base/Text.h"
#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "config/SetupChecks.h"
#include "digipeater/Context.h"
#include "engine/Rules.h"
#include "engine/PacketFilter.h"
#include "engine/Routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <iterator>

namespace kestrin {

namespace {

// Turns what is wrong with the loaded settings, the store and the data folder into sentences the
// user can act on, worded for someone who edits the settings file or for someone with the Setup
// dialog. Small text helpers feed the functions that gather refusals, unusable settings and
// warnings, and startupChecks joins these into findings with an icon and, headless, perhaps an
// exit status. Headless it returns at the first problem that stops the start; under the windows it
// gathers them all. The tell functions then show the findings and log those marked for it. The
// settings must be loaded first, since the checks read the context and the store's notices.
std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The leading space lets it follow a key directly: "Enabled=False" plus this reads "Enabled=False
// in [Digi] of" and the file's path.
std::string inDigiOf(const SettingsStore& store)
{
    return " in [Digi] of " + local(store.fileOf("Kestrin"));
}

// Ends in an arrow and a space so that a tab's name can follow at once. Messages about a whole tab
// append it themselves; placeOf adds a tab and a field.
constexpr const char* SetupDigi = "Edit \u2192 Setup Digi\u2026 \u2192 ";

// Where the Setup dialog sets the key: its tab and field.
std::string placeOf(const SetupField& field)
{
    return std::string(SetupDigi) + field.tab + ": " + field.label;
}

// Headless, a refused value stops the start; under the windows the dialog can set another.
std::string refusedText(const StoreNotice& notice, MessagesFor reader)
{
    // Both endings open with a space because they continue the notice's own text. Under the
    // windows the station runs on, so that ending names the value used meanwhile.
    return notice.text + (reader == MessagesFor::Headless
                              ? " Kestrin does not start with it: set one of them, then start Kestrin again."
                              : " Until one of them is set, " + notice.used + " is used.");
}

// Settings the station cannot run with: headless each stops the start; under the windows each is told.
// A route that cannot be read, and a name on a port that cannot go on the air: the station would
// repeat otherwise than the file says.
std::vector<std::string> routeRefusals(const DigiSettings& s, const SettingsStore& store, MessagesFor reader)
{
    // Begins with a full stop, as it closes the sentence that ends in the problem's reason.
    const std::string remedy = reader == MessagesFor::Windows
                                   ? std::string(". To correct it: ") + SetupDigi + "Rules: Routes."
                                   : ". Correct it, or remove the line, then start Kestrin again.";
    std::vector<std::string> refused;
    // Each route with a problem gets its own entry, so under the windows they are all told at
    // once.
    for (const RouteProblem& problem : routeProblems(s.Routes))
        refused.push_back(problem.route + inDigiOf(store) + " cannot be used: " + problem.reason + remedy);
    // Comes after the routes, so a headless start with both faults tells the route first.
    if (const auto unfit = unfitPortName(s))
        refused.push_back(unfit->key + inDigiOf(store) + " holds " + unfit->call + ", which does not fit an AX.25 "
                          "address: " + unfit->reason + ". " + AddressRule +
                          ". Correct it, or remove the line, then start Kestrin again.");
    return refused;
}

// The order matters: headless, startupChecks tells only the first entry. The store's refused
// notices come before a missing serial port, then routes and port names, then the further links.
// An empty result means that nothing here stops the start.
std::vector<std::string> refusals(const Context& ctx, const SettingsStore& store, MessagesFor reader)
{
    std::vector<std::string> refused;
    for (const StoreNotice& notice : store.notices())
        if (notice.refused)
            refused.push_back(refusedText(notice, reader));
    // Opened as it stands, an empty name is the folder /dev/, told as "Is a directory".
    const DigiSettings& s = ctx.settings;
    // Trimmed before the test, so a name made of blanks counts as missing too.
    if (s.Interface == "KISS-Serial" && trimmedBlanks(s.SerialDevice).empty())
        refused.push_back(reader == MessagesFor::Headless
                              ? "Interface=KISS-Serial" + inDigiOf(store) +
                                    " names no serial port: set SerialDevice, such as SerialDevice=/dev/ttyUSB0, "
                                    "then start Kestrin again."
                              : "Interface is KISS-Serial but no serial port is named, so no TNC can be reached. To "
                                "name it: " +
                                    placeOf(settingKey("SerialDevice").dialog) + ", such as /dev/ttyUSB0.");
    std::ranges::move(routeRefusals(s, store, reader), std::back_inserter(refused));
    // Links are counted from 0 in memory and from 1 in the file: s.Links[0] is told as [Link 1].
    for (size_t n = 0; n < s.Links.size(); ++n)
        if (s.Links[n].Interface == "KISS-Serial" && trimmedBlanks(s.Links[n].SerialDevice).empty())
            refused.push_back("Interface=KISS-Serial in [Link " + std::to_string(n + 1) +
                              "] names no serial port: set SerialDevice there, such as SerialDevice=/dev/ttyUSB1, "
                              "then start Kestrin again.");
    return refused;
}

// The notice, and under the windows where the dialog sets the key again.
std::string noticeFor(const StoreNotice& notice, MessagesFor reader)
{
    // Headless there is no dialog to point to, and a notice without a key belongs to no field.
    if (reader == MessagesFor::Headless || notice.key.empty())
        return notice.text;
    // Numbered keys share one field, so only the part before the first space is looked up:
    // "PortEnabled 0" gives "PortEnabled". Without a space, find returns npos and substr keeps the
    // whole key.
    const std::string_view prefix = std::string_view(notice.key).substr(0, notice.key.find(' '));
    const SetupField* field = setupFieldOf(notice.section, prefix);
    // A key the dialog does not offer has no field; the notice then stands alone.
    if (!field)
        return notice.text;
    return notice.text + " To set another: " + placeOf(*field) + ".";
}

// A call that would go out garbled, and a key whose proofs a peer cannot make.
std::vector<std::string> unusableSettings(const DigiSettings& s, const SettingsStore& store, MessagesFor reader)
{
    const bool windows = reader == MessagesFor::Windows;
    std::vector<std::string> lines;
    // The order decides what a headless start tells, as startupChecks takes only the first line:
    // an unfit call, then the command key, then the web address.
    if (const auto unfit = unfitCall(s))
        lines.push_back((windows ? std::string(unfit->label) + " (" + SetupDigi + unfit->tab + ")"
                                 : std::string(unfit->key) + inDigiOf(store)) +
                        " holds " + unfit->call + ", which does not fit an AX.25 address: " + unfit->reason + ". " +
                        AddressRule + ". " + (windows ? "Correct it there." : "Correct it, then start Kestrin again."));
    // The problem's text must read on from the setting's name, since both wordings place it
    // directly behind. An empty text means the key can be used.
    if (const std::string problem = keyProblem(s.RemoteCommandKey); !problem.empty())
        lines.push_back(windows ? "The remote command key " + problem + ". Set another on both stations: " +
                                      placeOf(settingKey("RemoteCommandKey").dialog) + "."
                                : "RemoteCommandKey" + inDigiOf(store) + " " + problem +
                                      ". Set another on both stations, then start Kestrin again.");
    // Told as the file's line to both readers; only the headless one is also asked to start again.
    if (const WebPlace place = webPlace(s); !place.problem.empty())
        lines.push_back("HttpAddress=" + s.HttpAddress + inDigiOf(store) + " " + place.problem + ". " + place.remedy +
                        (windows ? "" : ", then start Kestrin again."));
    return lines;
}

} // namespace

std::string callsignNotSetMessage(const std::string& callsign, const SettingsStore& store)
{
    return "The callsign is still " + callsign + ". Set it in " + local(store.fileOf("Kestrin")) +
           ": in section [Digi], the line Callsign=YOURCALL. Then start Kestrin again.";
}

PreparedFolder prepareFolder(const QString& folder, std::string_view option)
{
    // Made absolute against the current working directory, so that later use does not depend on
    // that directory and the messages show the full path.
    PreparedFolder prepared{QDir(folder).absolutePath(), {}};
    const QFileInfo info(prepared.path);
    const std::string path = local(prepared.path);
    // Tested before mkpath, so that a file in the way gets its own message and not the advice
    // about permissions. mkpath creates missing parents as well, and succeeds when the folder is
    // already there.
    if (info.exists() && !info.isDir())
        prepared.problem = path + " is a file, not a folder. Name a folder with " + std::string(option) + ".";
    else if (!QDir().mkpath(prepared.path))
        prepared.problem = "Cannot create the folder " + path + ". Check its path and permissions, or name another with " +
                           std::string(option) + ".";
    // An existing folder passes here even when it cannot be written to; unwritableFolder tests
    // that.
    return prepared;
}

std::string unwritableFolder(const QString& folder, std::string_view option)
{
    // Asking the file system is the only sure test: permission bits say nothing
    // for root, nor for a read-only mount.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestrin-XXXXXX")));
    // The X's in the template are replaced to make an unused name, so no existing file is touched,
    // and the probe's file is removed when the object goes out of scope. Success therefore leaves
    // nothing behind in the folder.
    if (probe.open())
        return {};
    // A full disk is told apart because its remedy is to free space, where other errors lead to
    // the advice about write access.
    if (onFullDisk(folder))
        return "Cannot write to the folder " + local(folder) + ": the disk is full. Free some space on it, or name "
               "another folder with " + std::string(option) + ".";
    return "Cannot write to the folder " + local(folder) + ": " + probe.errorString().toStdString() +
           ". Check that this user can write to it, or name another with " + std::string(option) + ".";
}

std::vector<std::string> startupWarnings(const Context& ctx, const SettingsStore& store, MessagesFor reader)
{
    // The dialog's fields are looked up while compiling, as constexpr requires, and serve only the
    // wording for the windows.
    constexpr SetupField EnableDigi = settingKey("Enabled").dialog;
    constexpr SetupField Latitude = settingKey("Latitude").dialog, Longitude = settingKey("Longitude").dialog;
    const bool windows = reader == MessagesFor::Windows;
    std::vector<std::string> lines;
    // Refused notices are left out here because refusals, called next, words them differently;
    // otherwise they would be told twice.
    for (const StoreNotice& notice : store.notices())
        if (!notice.refused)
            lines.push_back(noticeFor(notice, reader));
    // When startupChecks is the caller, this adds lines only under the windows: headless it has
    // already returned if there were any refusals.
    std::ranges::move(refusals(ctx, store, reader), std::back_inserter(lines));
    const DigiSettings& s = ctx.settings;
    if (!s.Enabled)
        lines.push_back(windows ? std::string("Digipeating is off, so nothing heard is repeated. To digipeat: ") +
                                      SetupDigi + EnableDigi.tab + ": tick " + EnableDigi.label + "."
                                : "Digipeating is off (Enabled=False" + inDigiOf(store) +
                                      "), so nothing heard is repeated. Set Enabled=True to digipeat.");
    // One enabled port is enough to keep this quiet. It is tested apart from the Enabled switch,
    // so with both off both lines are told and the user need not start twice to learn of the
    // second.
    if (std::ranges::none_of(ctx.portEnabled, [](bool on) { return on; }))
        lines.push_back(windows ? std::string("No port is enabled, so nothing heard is repeated. To repeat: ") +
                                      SetupDigi + PortEnabledKey.dialog.tab + ": tick the radio port."
                                : "No port is enabled (no PortEnabled N=True" + inDigiOf(store) +
                                      "), so nothing heard is repeated. Set PortEnabled 0=True for the engine's "
                                      "first port, shown as Port=1.");
    // Each pair gives the hidden rule and the one that hides it: with rule 5 hidden by rule 2, the
    // headless advice is to move Rule 5 above Rule 2, or to delete it.
    for (const ShadowedRule& shadowed : shadowedRules(ctx.rules))
        lines.push_back(shadowReason(ctx.rules, shadowed) + ", so it is never reached. " +
                        (windows ? std::string("To reorder or delete it: ") + SetupDigi + "Rules."
                                 : "Move Rule " + std::to_string(shadowed.rule) + " above Rule " +
                                       std::to_string(shadowed.by) + " in [Rules] of " +
                                       local(store.fileOf("Kestrin")) + ", or delete it."));
    // The beacon timer sends while the sub-alias is not the callsign, once a position is known.
    const std::string subAlias = trimBlanks(s.SubAlias);
    // One missing coordinate is enough: a latitude without a longitude is still told. A sub-alias
    // of blanks alone counts as unset, and then there are no beacons to warn about.
    if (!subAlias.empty() && s.SubAlias != s.Callsign && (s.Latitude.empty() || s.Longitude.empty()))
        lines.push_back("Beacons are set (as " + subAlias + ", every " + std::to_string(s.DigiTxInterval) +
                        " minutes) but the station's position is not known, so none are sent. " +
                        (windows ? std::string("To send them: ") + SetupDigi + Latitude.tab + ": enter " +
                                       Latitude.label + " and " + Longitude.label
                                 : "Set Latitude and Longitude" + inDigiOf(store)) +
                        ", in the form 51.30.00N and 000.10.00W.");
    // Maps graph no faster than this; the station keeps to it rather than refuse the value.
    if (s.TelemetryInterval > 0 && s.TelemetryInterval < TelemetryBeacon::MinInterval)
        lines.push_back("TelemetryInterval=" + std::to_string(s.TelemetryInterval) + inDigiOf(store) +
                        " is below " + std::to_string(TelemetryBeacon::MinInterval) +
                        " minutes, so telemetry is sent every " + std::to_string(TelemetryBeacon::MinInterval) +
                        " minutes. Set it to 10 or more, or 0 for none.");
    // Unlike the links, beacons carry the same number in the file and in memory: s.Beacons[0] is
    // told as Beacon 0. The table must hold at least TableSize entries.
    for (int n = 0; n < TableSize; ++n)
        if (const std::string why = beaconProblem(n, s); !why.empty())
            lines.push_back("Beacon " + std::to_string(n) + "=" + s.Beacons[static_cast<size_t>(n)] + inDigiOf(store) +
                            " is refused: " + why + ". It is not sent; the other beacons are.");
    // The key proves remote commands; anyone who can read it can shut the station down. The
    // web page's password opens the station's traffic to whoever holds it.
    const QFileInfo file(store.fileOf("Kestrin"));
    // Only one secret is named, the command key before the password. With neither set this is
    // null, and the file's permissions are then of no concern.
    const char* secret = !s.RemoteCommandKey.empty() ? "the remote command key"
                         : !s.HttpPassword.empty()   ? "the web page's password"
                                                     : nullptr;
    // Read access for either the group or others is enough: mode 640 is told, mode 600 is not. A
    // file not yet written is passed over.
    if (secret && file.exists() && (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        lines.push_back(local(file.filePath()) + " holds " + secret +
                        " and other users of this machine can read it, and Kestrin "
                        "could not change that. As the file's owner: chmod 600 " +
                        local(file.filePath()) + ".");
    return lines;
}

// Adds to the text of unwritableFolder what the folder is needed for. startupChecks asks only
// while Log is on, so a folder that cannot be written is no finding when no frame logs are kept.
std::string logFolderProblem(const QString& dataDir, MessagesFor reader)
{
    const std::string problem = unwritableFolder(dataDir, "--data-dir");
    if (problem.empty())
        return problem;
    return problem + (reader == MessagesFor::Windows
                          ? " (With " + placeOf(settingKey("Log").dialog) + " ticked, the daily frame logs go there.)"
                          : std::string(" (With Log=True the daily frame logs go there.)"));
}

namespace {

// The first filter in use that cannot be read, told as its line: [Digi] Filter, and the IGate's
// while it names a server.
std::string unreadableFilter(const DigiSettings& s, const SettingsStore& store)
{
    // The text is a pointer into the settings passed in, so an entry must not outlive them; the
    // list lives only within this call.
    struct InUse {
        const char* key;
        const char* section;
        const std::string* text;
    };
    std::vector<InUse> filters{{"Filter", "Digi", &s.Filter}};
    // The IGate's filters count only with a server named, so a bad one left in the file does not
    // stop a station that uses no IGate. Being added last, they are told after the [Digi] filter.
    if (!s.IGateServers.empty())
        filters.insert(filters.end(), {{"RfToIsFilter", "IGate", &s.RfToIsFilter}, {"IsToRfFilter", "IGate", &s.IsToRfFilter}});
    for (const InUse& f : filters) {
        const auto parsed = PacketFilter::parse(*f.text);
        // The parse result holds either a filter or an error; get_if gives null for a filter that
        // was read, and the loop goes on to the next.
        if (const auto* error = std::get_if<FilterError>(&parsed))
            return std::string(f.key) + "=" + *f.text + " in [" + f.section + "] of " + local(store.fileOf("Kestrin")) +
                   " cannot be read: " + error->text() +
                   ". Correct it, or remove the line for no filter, and start Kestrin again.";
    }
    return {};
}

} // namespace

std::vector<StartupFinding> startupChecks(const Context& ctx, const SettingsStore& store, MessagesFor reader)
{
    using Icon = UserMessages::Icon;
    const bool headless = reader == MessagesFor::Headless;
    if (headless) {
        // Tested first, because after a failed read the settings judged below need not be what the
        // user's file says.
        if (const std::string problem = store.readProblem("Kestrin"); !problem.empty())
            return {{problem, Icon::Critical, FolderUnusable}};
        // A value the station cannot run with is as bad as a file that cannot be read.
        if (const std::vector<std::string> refused = refusals(ctx, store, reader); !refused.empty())
            return {{refused.front(), Icon::Critical, FolderUnusable}};
        // Comes before unusableSettings, so that a callsign nobody has set yet gets the
        // instructions for setting it, whatever that check might say of it.
        if (isPlaceholderCallsign(ctx.settings.Callsign))
            return {{callsignNotSetMessage(ctx.settings.Callsign, store), Icon::Exclamation, CallsignNotSet}};
        if (const auto unusable = unusableSettings(ctx.settings, store, reader); !unusable.empty())
            return {{unusable.front(), Icon::Critical, CallsignNotSet}};
    }
    // A filter that cannot be read passes nothing; headless the station does not start with it.
    const auto filter = PacketFilter::parse(ctx.settings.Filter);
    // Points into the parse result above, which must therefore live until the message is built. It
    // is null when the filter was read.
    const FilterError* filterError = std::get_if<FilterError>(&filter);
    // Headless every filter in use is tested and the first bad one ends the start. Under the
    // windows only the [Digi] filter is looked at here, through filterError.
    if (headless)
        if (const std::string unreadable = unreadableFilter(ctx.settings, store); !unreadable.empty())
            return {{unreadable, Icon::Critical, FolderUnusable}};
    // Empty in two cases, when no logs are kept and when the folder can be written to, so the
    // tests below need not look at Log again.
    const std::string logFolder = ctx.settings.Log ? logFolderProblem(ctx.dataDir, reader) : std::string();
    // Not logged: the error log lies in that folder, and its failed write would be told again.
    if (headless && !logFolder.empty())
        return {{logFolder, Icon::Critical, FolderUnusable, false}};
    // From here on no finding carries an exit status: headless, what follows are warnings about a
    // station that does start.
    std::vector<StartupFinding> found;
    // Skipped headless, where such a problem has already ended the checks above.
    if (!headless)
        for (const std::string& problem : unusableSettings(ctx.settings, store, reader))
            found.push_back({problem, Icon::Critical});
    for (const std::string& warning : startupWarnings(ctx, store, reader))
        found.push_back({warning, Icon::Exclamation});
    // Comes about only under the windows, since headless unreadableFilter has tested this same
    // filter and returned. It is critical because the station runs but repeats nothing.
    if (filterError)
        found.push_back({"The filter cannot be read (" + filterError->text() + "), so no frame is repeated. To "
                         "correct it: " + placeOf(settingKey("Filter").dialog) + ".",
                         Icon::Critical});
    if (!logFolder.empty())
        found.push_back({logFolder, Icon::Critical});
    return found;
}

void tellAllAtStart(Context& ctx, UserMessages& messages, const std::vector<StartupFinding>& findings)
{
    // Without this a start with nothing to tell would show an empty message.
    if (findings.empty())
        return;
    std::string text;
    auto icon = UserMessages::Icon::Information;
    for (const StartupFinding& finding : findings) {
        // A blank line parts the findings, with none before the first.
        text += (text.empty() ? "" : "\n\n") + finding.text;
        // Enumerators compare by their values, so a graver icon must have a greater one. Starting
        // from Information, an Exclamation followed by a Critical leaves Critical, in whichever
        // order they come.
        icon = std::max(icon, finding.icon);
        // Each finding becomes a log entry of its own, written before the joint message is shown.
        // One not marked for the log still appears in that message.
        if (finding.logged)
            ctx.errorLog.AppendNotice("Kestrin: " + finding.text);
    }
    messages.show("Kestrin", text, icon);
}

void tellAtStart(Context& ctx, UserMessages& messages, const StartupFinding& finding)
{
    // Here the message comes before the log entry, so the entry waits until show returns. The exit
    // status in the finding is not acted on: ending the program is left to the caller.
    messages.show("Kestrin", finding.text, finding.icon);
    if (finding.logged)
        ctx.errorLog.AppendNotice("Kestrin: " + finding.text);
}

} // namespace kestrin
