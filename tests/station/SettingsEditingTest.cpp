// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SettingsEditing.h"

#include "config/SettingsStore.h"
#include "config/SetupChecks.h"
#include "support/Fakes.h"
#include "support/StoredRecords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Checks that each edit made through SettingsEditing changes the tables in Context and emits the
// matching signals the expected number of times, and that a save leaves the settings file to its
// owner alone. Every EditCase brings a preparation, an edit, signal counts and a predicate on the
// resulting tables, which the Edit test runs in that order on a fresh context. The KeyFile test
// works on a real file instead: it loads, saves once to settle the content, widens the permissions
// and then saves again, by two routes.
struct Announced {
    int settings = 0, rules = 0, regions = 0;
    bool operator==(const Announced&) const = default;
};

struct EditCase {
    const char* name;
    // Runs after the two starting rules are set, so a case may add to them or overwrite them.
    std::function<void(Context&)> before;
    std::function<void(SettingsEditing&)> edit;
    // Exact counts: a signal emitted twice fails the case just as a missing one does.
    Announced announced;
    std::function<bool(const Context&)> stored;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name; }

class Edit : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edit, ChangesTheTableAndAnnouncesIt)
{
    ContextFixture f;
    QTemporaryDir storeDir;
    SettingsStore store(storeDir.path());
    SettingsEditing editing(f.ctx, store);
    Announced seen;
    // Connected without a receiver object, the lambda runs directly inside the emit, so no event
    // loop is needed before the counts are read.
    QObject::connect(&editing, &SettingsEditing::settingsChanged, [&] { ++seen.settings; });
    QObject::connect(&editing, &SettingsEditing::rulesChanged, [&] { ++seen.rules; });
    QObject::connect(&editing, &SettingsEditing::regionsChanged, [&] { ++seen.regions; });
    // Two filled rows let a deletion show the shift: after deleteRule(0), row 0 holds +G4* and row
    // 1 is empty.
    f.ctx.rules[0] = "-N0CALL*";
    f.ctx.rules[1] = "+G4*";
    GetParam().before(f.ctx);

    GetParam().edit(editing);

    EXPECT_EQ(seen, GetParam().announced);
    EXPECT_TRUE(GetParam().stored(f.ctx));
}

// Sets rule 0 only. Applied over the two starting rules it must leave row 1 empty, which shows
// that the table is replaced, not merged.
SetupApplied applied()
{
    SetupApplied a;
    a.Callsign = "G4ABC-1";
    a.rules[0] = "+M0*";
    a.ports[3] = true;
    return a;
}

void nothing(Context&) {}

// Leaves no free row, so addRegion has to return false, announce nothing and keep the last row.
void fillRegions(Context& ctx)
{
    for (RegionRecord& r : ctx.regions)
        r = {"52.00.00N", "1.00.00W", "51.59.00N", "0.59.00W", false};
}

// Two different rows tell a shift from a mere clearing: once row 0 is deleted, 51.50.00N must
// stand there. Row 2 stays unused for the refused deletion.
void twoRegions(Context& ctx)
{
    ctx.regions[0] = {"51.30.00N", "0.20.00W", "51.20.00N", "0.05.00E", false};
    ctx.regions[1] = {"51.50.00N", "0.50.00W", "51.40.00N", "0.40.00W", false};
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, Edit,
    ::testing::Values(
        EditCase{"ApplySetup", nothing, [](SettingsEditing& e) { e.applySetup(applied()); }, {1, 1, 0},
                 [](const Context& c) {
                     return c.settings.Callsign == "G4ABC-1" && c.rules[0] == "+M0*" && c.rules[1].empty() &&
                            c.portEnabled[3];
                 }},
        EditCase{"SetRule", nothing, [](SettingsEditing& e) { e.setRule(2, "-Q*"); }, {0, 1, 0},
                 [](const Context& c) { return c.rules[2] == "-Q*" && c.rules[1] == "+G4*"; }},
        EditCase{"DeleteRule", nothing, [](SettingsEditing& e) { e.deleteRule(0); }, {0, 1, 0},
                 [](const Context& c) { return c.rules[0] == "+G4*" && c.rules[1].empty(); }},
        EditCase{"DeleteRulePastTheTable", nothing, [](SettingsEditing& e) { e.deleteRule(TableSize); }, {0, 0, 0},
                 [](const Context& c) { return c.rules[0] == "-N0CALL*" && c.rules[1] == "+G4*"; }},
        EditCase{"AddRegion", nothing,
                 [](SettingsEditing& e) { EXPECT_TRUE(e.addRegion(-20, 3090, 5, 3080)); }, {0, 0, 1},
                 [](const Context& c) {
                     // The corner was given in minutes: 3090 = 51 * 60 + 30, stored as the text
                     // 51.30.00N.
                     return c.regions[0].RegionStartX == "51.30.00N" && c.regions[1].RegionStartX.empty();
                 }},
        EditCase{"AddRegionToAFullTable", fillRegions,
                 [](SettingsEditing& e) { EXPECT_FALSE(e.addRegion(-20, 3090, 5, 3080)); }, {0, 0, 0},
                 [](const Context& c) { return c.regions[TableSize - 1].RegionStartX == "52.00.00N"; }},
        EditCase{"DeleteRegion", twoRegions, [](SettingsEditing& e) { EXPECT_TRUE(e.deleteRegion(0)); }, {0, 0, 1},
                 [](const Context& c) {
                     return c.regions[0].RegionStartX == "51.50.00N" && c.regions[1].RegionStartX.empty();
                 }},
        EditCase{"DeleteRegionNotStored", twoRegions, [](SettingsEditing& e) { EXPECT_FALSE(e.deleteRegion(2)); },
                 {0, 0, 0}, [](const Context& c) { return c.regions[1].RegionStartX == "51.50.00N"; }}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

std::string fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The key lets anyone who reads it stop the station: a save that changes no byte still
// leaves the file readable by its owner only, whether at the stop or at the Setup dialog's Ok.
TEST(KeyFile, IsOwnerOnlyAfterASaveThatChangedNothing)
{
    constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt also reports permission bits for the current user (0x0700). The mask drops them, since
    // they would make the comparison with OwnerOnly fail.
    constexpr auto OwnerGroupOther = QFileDevice::Permissions(0x7077);
    const std::function<void(SettingsEditing&, const Context&)> saves[] = {
        [](SettingsEditing& e, const Context&) { EXPECT_TRUE(e.save(nullptr)); },
        [](SettingsEditing& e, const Context& c) {
            SetupApplied same;
            // Assigns only the DigiSettings part; rules and ports are separate members and are
            // copied below.
            static_cast<DigiSettings&>(same) = c.settings;
            same.rules = c.rules;
            std::copy_n(c.portEnabled.begin(), same.ports.size(), same.ports.begin());
            e.applySetup(same);
            EXPECT_TRUE(e.save(nullptr));
        },
    };
    for (const auto& save : saves) {
        ContextFixture f;
        QTemporaryDir storeDir;
        SettingsStore store(storeDir.path());
        const QString file = store.fileOf("Kestrin");
        {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write("[Digi]\nCallsign=QQ1AB\nRemoteCommandKey=s3cret\n");
        }
        LoadSettings(storedRecords(f.ctx), store, f.ctx.tracer);
        SettingsEditing editing(f.ctx, store);
        ASSERT_TRUE(editing.save(nullptr)); // completes the file
        const std::string before = fileText(file);
        // Widened after the load and the first save, so that a narrow mode at the end can only
        // come from the save under test.
        ASSERT_TRUE(QFile::setPermissions(file, OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        save(editing, f.ctx);
        EXPECT_EQ(QFile::permissions(file) & OwnerGroupOther, OwnerOnly);
        EXPECT_EQ(fileText(file), before);
    }
}

} // namespace
