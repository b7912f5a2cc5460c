// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDigiSetup.h"

#include "WindowFixture.h"

#include "config/SettingsStore.h"
#include "gui/frmRuleEdit.h"
#include "shell/SettingsEditing.h"
#include "support/Fakes.h"
#include "support/StoredRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// A loaded context with a station that passes every check, and the dialog over it.
struct Setup : ContextFixture {
    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // store takes its path, and it must outlive the store.
    QTemporaryDir storeDir;
    SettingsStore store{storeDir.path()};
    SettingsEditing settings{ctx, store};
    RecordingMessages messages;
    // Declared last, so it is destroyed first, while the settings, store and messages handed to
    // its constructor still exist.
    std::unique_ptr<frmDigiSetup> dialog;

    // Runs with the store folder still empty, so everything not assigned below keeps the value
    // LoadSettings gives for an empty store. Tests lean on those defaults, such as a buffer of
    // 500, a dupe time of 9 and the rule "+*" in slot 0.
    Setup()
    {
        LoadSettings(storedRecords(ctx), store, ctx.tracer);
        DigiSettings& s = ctx.settings;
        s.Callsign = "N0CALL-2";
        s.Latitude = "51.30.00N";
        s.Longitude = "000.10.00W";
        s.DigiTxPath = "WIDE2-2";
        // Slot 0 already holds "+*" after the load, so the table now has two rules and the first
        // free slot is 2. Rule tests count from there.
        ctx.rules[1] = "-N0CALL*";
        ctx.portDescriptions[1] = "Port2 on 144.800";
        ctx.portEnabled[0] = true;
        ctx.regions[0] = {"51.30.00N", "000.10.00W", "51.00.00N", "001.00.00E", false};
    }

    // Builds the dialog from what the context holds at this moment, so a test that wants other
    // starting values must set them before calling this. A second call destroys the first dialog,
    // and references to it or its controls then dangle.
    frmDigiSetup& open()
    {
        dialog = std::make_unique<frmDigiSetup>(settings, store, ctx.errorLog, messages);
        dialog->show();
        return *dialog;
    }

    // The control, on its tab brought to the front as a user would.
    template <class W = QWidget>
    W* find(const char* name) const
    {
        // A wrong name or type ends the whole run through qFatal, so callers can use the result
        // without a null check.
        auto* w = dialog->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        // Bringing the page forward is more than show: pages behind the current one are disabled,
        // and click() on a disabled button does nothing. A control outside the pages leaves the
        // current tab alone. So does looking up tbsOptions itself, which lets tests read the
        // current tab without changing it.
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tbsOptions"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        }
        return w;
    }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    // setText replaces the whole text without any key events, so it acts like a paste and passes
    // by whatever a field does with single keys. Tests of key handling use QTest::keyClicks
    // instead.
    void type(const char* name, const QString& text) const { edit(name)->setText(text); }
    // Looks the control up as QAbstractButton, so it serves push buttons and check boxes alike. On
    // a check box it toggles: the outcome depends on the state the box was in.
    void click(const char* name) const { find<QAbstractButton>(name)->click(); }
    QListWidget* rules() const { return find<QListWidget>("lstRules"); }
    QTreeWidget* ports() const { return find<QTreeWidget>("trvAGWPorts"); }

    // Every Ok-edited value, to see whether anything changed.
    auto edited() const
    {
        const DigiSettings& s = ctx.settings;
        // Deducing the tuple from its arguments makes it hold copies. A tuple of references would
        // follow the live settings, and comparing an earlier snapshot with a later one would then
        // find them equal whatever had changed.
        return std::tuple(s.Callsign, s.Latitude, s.Longitude, s.DigiTxInterval, s.DigiTxPort, s.DigiTxPath,
                          s.Buffer, s.Log, s.Enabled, s.IgnoreIgate, s.Alias, s.SubAlias, s.RemoteCommandFrom,
                          s.EnableTrace, s.EnableWide, s.AlwaysDigiMobiles, s.Dupe, s.IPAddress, s.IPPort,
                          ctx.rules, ctx.portEnabled);
    }

    // Every field changed, each to a value that passes.
    void changeEverything() const
    {
        // The lower-case entries are deliberate input: okAppliesEveryField expects the callsign,
        // path, aliases and remote callers back in upper case, for example "g4abc-1" as "G4ABC-1".
        type("txtCallsign", "g4abc-1");
        type("txtLatitude", "49.30.00N");
        type("txtLongitude", "072.45.00W");
        type("txtTxInterval", "30");
        type("txtTxPort", "2");
        type("txtPath", "relay,wide");
        type("txtBuff", "250");
        type("txtAlias", "relay");
        type("txtSubAlias", "ksub");
        type("txtRemoteCommandFrom", "n0call-1, g4xyz");
        type("txtDupe", "12");
        type("txtIpAddress", "10.0.0.5");
        type("txtHostPort", "8001");
        // Each click inverts the box. Five of them start clear and end ticked, while
        // chkAlwaysDigiMobiles starts ticked and ends clear, so both directions are covered.
        for (const char* box : {"chkLog", "chkEnableDigi", "chkIgnoreIgate", "chkTrace", "chkWide",
                                "chkAlwaysDigiMobiles"})
            click(box);
        // Port 0 is the one Setup enabled and 32 is the last row, so one port goes off and one
        // goes on, at the two ends of the list.
        ports()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        ports()->topLevelItem(32)->setCheckState(0, Qt::Checked);
    }

    // Acts on the Edit Rule dialog once it runs; reports whether it opened.
    std::shared_ptr<bool> onRuleEditor(std::function<void(frmRuleEdit&)> act) const
    {
        // The flag is shared because the timer may fire after this function has returned. The
        // caller's copy and the lambda's copy keep it alive, whichever goes last.
        auto opened = std::make_shared<bool>(false);
        // Must be armed before the click that opens the editor. That click does not return until
        // the editor closes, so the timer fires inside the editor's own event loop, and act has to
        // close the editor or the click would wait on. With no editor the timer stays pending
        // until events are next handled, then finds nothing and leaves the flag false. The dialog
        // as context object cancels the timer if the dialog goes first.
        QTimer::singleShot(0, dialog.get(), [this, opened, act] {
            if (auto* editor = dialog->findChild<frmRuleEdit*>()) {
                *opened = true;
                act(*editor);
            }
        });
        return opened;
    }
};

// The first click of a double click presses the row the second one acts on.
void doubleClick(QListWidget* list, QPoint at)
{
    // Item views take mouse input on their viewport, so the position is in viewport coordinates,
    // the same ones visualItemRect returns.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row and reads its row with QFETCH. The tests share no
// state: each builds its own Setup or WindowFixture, so they can be run singly or in another
// order.
class frmDigiSetupTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheSettings()
    {
        Setup t;
        frmDigiSetup& d = t.open();
        QCOMPARE(d.windowTitle(), QStringLiteral("Digipeater Setup"));
        auto* tabs = t.find<QTabWidget>("tbsOptions");
        QCOMPARE(tabs->count(), 7);
        QCOMPARE(tabs->tabText(5), QStringLiteral("Links"));
        QCOMPARE(tabs->tabText(6), QStringLiteral("IGate"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Basic Digi"));
        QCOMPARE(tabs->tabToolTip(3), QStringLiteral("Set Options for Group 4"));
        // Has to come before the field lookups below, since those bring their own tabs forward. Up
        // to here only the tab widget was looked up, so this still sees the tab the dialog opened
        // on.
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("picOptions0"));
        QCOMPARE(t.edit("txtCallsign")->text(), QStringLiteral("N0CALL-2"));
        QCOMPARE(t.edit("txtTxInterval")->text(), QStringLiteral("10"));
        QCOMPARE(t.edit("txtBuff")->text(), QStringLiteral("500"));
        QCOMPARE(t.edit("txtDupe")->text(), QStringLiteral("9"));
        QCOMPARE(t.edit("txtHostPort")->text(), QStringLiteral("8000"));
        QVERIFY(t.find<QCheckBox>("chkAlwaysDigiMobiles")->isChecked());
        QVERIFY(!t.find<QCheckBox>("chkEnableDigi")->isChecked());
        // The default "+*" in slot 0 and Setup's "-N0CALL*" in slot 1; the empty slots of the
        // table get no row.
        QCOMPARE(t.rules()->count(), 2);
        QCOMPARE(t.find<QListWidget>("lstRegions")->item(0)->text(),
                 QStringLiteral("(51.30.00N,000.10.00W)-(51.00.00N,001.00.00E)"));
        // Each text box is known by its label.
        const auto labels = d.findChildren<QLabel*>();
        const bool labelled = std::ranges::any_of(labels, [&](QLabel* l) {
            return l->text() == QStringLiteral("Buffer Size") && l->buddy() == t.edit("txtBuff");
        });
        QVERIFY(labelled);
    }

    // The start-up messages and Ok's refusals name a control by its row of the settings table: it is there.
    void everyRowNamesItsControlItsLabelAndItsTab()
    {
        Setup t;
        t.open();
        auto* tabs = t.find<QTabWidget>("tbsOptions");
        const auto labels = t.dialog->findChildren<QLabel*>();
        for (const SettingKey& row : SettingKeys) {
            const SetupField& f = row.dialog;
            // A setting without an object name has no control in this dialog, so there is nothing
            // to look up.
            if (!f.objectName)
                continue;
            // Looked up directly rather than through find, so a missing control fails this test
            // with its name instead of aborting the run.
            auto* control = t.dialog->findChild<QWidget*>(QLatin1String(f.objectName));
            QVERIFY2(control, f.objectName);
            // If no page holds the control, the loop ends with tab equal to count(). tabText gives
            // an empty string for that index, so the comparison below fails rather than reading
            // past the end.
            int tab = 0;
            while (tab < tabs->count() && !tabs->widget(tab)->isAncestorOf(control))
                ++tab;
            QCOMPARE(tabs->tabText(tab), QLatin1String(f.tab));
            const QString label = QLatin1String(f.label);
            // Buttons and check boxes carry their label as their own text, where "&" marks the
            // shortcut letter and is not part of the label. Other controls are matched through the
            // QLabel whose buddy they are.
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const bool labelled = button ? QString(button->text()).remove(u'&') == label
                                         : std::ranges::any_of(labels, [&](QLabel* l) {
                                               return l->buddy() == control && l->text() == label;
                                           });
            QVERIFY2(labelled, f.objectName);
        }
    }

    // Goes through one refusal and one acceptance on the same open dialog, to show that a refused
    // Ok leaves it usable.
    void igateTabShowsAndApplies()
    {
        Setup t;
        t.ctx.settings.IGateServers = "rotate.aprs2.net:14580";
        t.ctx.settings.IGateTx = true;
        t.open();
        QCOMPARE(t.edit("txtIGateServers")->text(), QStringLiteral("rotate.aprs2.net:14580"));
        QVERIFY(t.find<QCheckBox>("chkIGateTx")->isChecked());
        QCOMPARE(t.edit("txtTxLimit")->text(), QStringLiteral("6/10"));
        // A server without a port is refused. The stored list, which has one, must survive the
        // attempt.
        t.type("txtIGateServers", "rotate.aprs2.net");
        t.click("cmdOk");
        QVERIFY(t.dialog->isVisible());
        QCOMPARE(t.find<QTabWidget>("tbsOptions")->currentIndex(), 6); // the refused field, on its tab
        QCOMPARE(t.ctx.settings.IGateServers, "rotate.aprs2.net:14580");
        t.messages.shown.clear();
        // Two servers in one field are accepted, and the text is stored as typed, including the
        // space after the comma.
        t.type("txtIGateServers", "127.0.0.1:14580, euro.aprs2.net:14580");
        t.type("txtRfToIsFilter", "b/QQ*");
        t.type("txtHeardMinutes", "45");
        t.click("chkDigiWhenIsDown");
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(t.ctx.settings.IGateServers, "127.0.0.1:14580, euro.aprs2.net:14580");
        QCOMPARE(t.ctx.settings.RfToIsFilter, "b/QQ*");
        QCOMPARE(t.ctx.settings.IGateHeardMinutes, 45);
        QVERIFY(t.ctx.settings.IGateDigiWhenIsDown);
    }

    void optionsShowAndApply()
    {
        Setup t;
        // A reference to the live settings, so the checks after Ok read what the dialog wrote and
        // not the values set here.
        DigiSettings& s = t.ctx.settings;
        s.OwnCallInWide = true;
        s.MaxHops = 3;
        s.BeaconComment = "Hilltop digi";
        t.open();
        QVERIFY(t.find<QCheckBox>("chkOwnCallInWide")->isChecked());
        QCOMPARE(t.edit("txtMaxHops")->text(), QStringLiteral("3"));
        // Neither limit was set by the test, so these zeros are the loaded defaults.
        QCOMPARE(t.edit("txtMaxPerSourcePerMinute")->text(), QStringLiteral("0"));
        QCOMPARE(t.edit("txtMaxRepeatsPerMinute")->text(), QStringLiteral("0"));
        QVERIFY(!t.find<QCheckBox>("chkNewDigisAllowed")->isChecked());
        QCOMPARE(t.find<QCheckBox>("chkNewDigisAllowed")->text(), QStringLiteral("New digipeaters allowed"));
        QCOMPARE(t.edit("txtBeaconSymbol")->text(), QStringLiteral("/#"));
        QCOMPARE(t.edit("txtBeaconComment")->text(), QStringLiteral("Hilltop digi"));
        const auto labels = t.dialog->findChildren<QLabel*>();
        for (const char* name : {"txtMaxHops", "txtMaxPerSourcePerMinute", "txtMaxRepeatsPerMinute", "txtBeaconInterval", "txtBeaconSymbol",
                                 "txtBeaconComment", "txtBeaconPath"})
            QVERIFY2(std::ranges::any_of(labels, [&](QLabel* l) { return l->buddy() == t.edit(name); }), name);

        // The box was shown ticked, so this click clears it; chkNewDigisAllowed below goes the
        // other way.
        t.click("chkOwnCallInWide");
        t.type("txtMaxHops", "2");
        t.type("txtMaxPerSourcePerMinute", "6");
        t.type("txtMaxRepeatsPerMinute", "40");
        t.click("chkNewDigisAllowed");
        t.type("txtBeaconInterval", "30");
        t.type("txtBeaconSymbol", "S#");
        // The path comes back in upper case as "WIDE2-1".
        t.type("txtBeaconPath", "wide2-1");
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!s.OwnCallInWide);
        QCOMPARE(s.MaxHops, 2);
        QCOMPARE(s.MaxPerSourcePerMinute, 6);
        QCOMPARE(s.MaxRepeatsPerMinute, 40);
        QVERIFY(s.NewDigisAllowed);
        QCOMPARE(s.BeaconInterval, 30);
        QCOMPARE(s.BeaconSymbol, "S#");
        QCOMPARE(s.BeaconPath, "WIDE2-1");
    }

    void rolesShowAndApply()
    {
        Setup t;
        DigiSettings& s = t.ctx.settings;
        s.ViscousDelay = 5;
        s.Preempt = "Mark";
        t.open();
        QCOMPARE(t.edit("txtViscousDelay")->text(), QStringLiteral("5"));
        auto* preempt = t.find<QComboBox>("cboPreempt");
        QCOMPARE(preempt->currentText(), QStringLiteral("Mark"));
        QVERIFY(!t.find<QCheckBox>("chkRegionEnable")->isChecked());
        QCOMPARE(t.find<QCheckBox>("chkAutoRegion")->toolTip(), QStringLiteral("not used"));
        const auto labels = t.dialog->findChildren<QLabel*>();
        // The casts give the braced list a single element type, as a line edit and a combo box
        // share none that could be deduced.
        for (QWidget* field : {static_cast<QWidget*>(t.edit("txtViscousDelay")), static_cast<QWidget*>(preempt)})
            QVERIFY(std::ranges::any_of(labels, [&](QLabel* l) { return l->buddy() == field; }));

        t.click("chkDirectOnly");
        t.type("txtViscousDelay", "3");
        preempt->setCurrentText(QStringLiteral("Drop"));
        // Setup stored a region, so turning this on raises no question. regionalWithoutRegionsAsks
        // covers the case without one.
        t.click("chkRegionEnable");
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QVERIFY(t.messages.asked.empty()); // a region is stored
        QVERIFY(s.DirectOnly);
        QCOMPARE(s.ViscousDelay, 3);
        QCOMPARE(s.Preempt, "Drop");
        QVERIFY(s.RegionalDigi);
    }

    // Regional Digi without a region would repeat no frame with a position: Ok asks first.
    void regionalWithoutRegionsAsks_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("go on") << true;
        QTest::newRow("stay") << false;
    }

    void regionalWithoutRegionsAsks()
    {
        QFETCH(bool, answer);
        Setup t;
        // Clears the one region Setup stored, which leaves the table empty.
        t.ctx.regions[0] = {};
        t.messages.answer = answer;
        t.open();
        t.click("chkRegionEnable");
        t.click("cmdOk");
        QCOMPARE(t.messages.asked.size(), size_t(1));
        QVERIFY(t.messages.asked[0].text.find("no region is stored") != std::string::npos);
        // Yes applies the setting and closes the dialog. No leaves the setting off and the dialog
        // open, so the operator can still add a region or clear the box.
        QCOMPARE(t.ctx.settings.RegionalDigi, answer);
        QCOMPARE(t.dialog->isVisible(), !answer);
    }

    // The expected rows for each answer: yes leaves the second region alone in the list, no leaves
    // both in their order.
    void regionDeleteRemovesTheSelectedRow_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("yes") << true << QStringList{"(2.00.00N,0.10.00W)-(1.00.00N,0.20.00E)"};
        QTest::newRow("no") << false
                            << QStringList{"(51.30.00N,000.10.00W)-(51.00.00N,001.00.00E)",
                                           "(2.00.00N,0.10.00W)-(1.00.00N,0.20.00E)"};
    }

    void regionDeleteRemovesTheSelectedRow()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, rows);
        Setup t;
        // Written without leading zeros, and expected in the list in just that form: regions are
        // shown as stored, not reformatted.
        t.ctx.regions[1] = {"2.00.00N", "0.10.00W", "1.00.00N", "0.20.00E", false};
        t.messages.answer = answer;
        t.open();
        auto* list = t.find<QListWidget>("lstRegions");
        // With no row selected the button must not even ask, let alone delete.
        t.click("Command2");
        QVERIFY(t.messages.asked.empty()); // nothing selected
        list->setCurrentRow(0);
        t.click("Command2");
        QCOMPARE(t.messages.asked.size(), size_t(1));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        QCOMPARE(shown, rows);
        // Ok was never clicked, so the deletion acts on the live table at once. The table closes
        // up: after yes, the region from slot 1 is in slot 0.
        QCOMPARE(t.ctx.regions[0].RegionStartX, answer ? std::string("2.00.00N") : std::string("51.30.00N"));
    }

    void refusedOptionIsShownOnItsTab()
    {
        Setup t;
        t.open();
        // A valid value, typed along with a bad symbol. The last check shows that it is held back
        // too: one refused field stops the whole Ok.
        t.type("txtBeaconInterval", "30");
        t.type("txtBeaconSymbol", "#");
        // Typing left the fields' own tab in front. Moving away first makes the tab check below
        // prove that the refusal brought it back.
        t.find<QTabWidget>("tbsOptions")->setCurrentIndex(2);
        t.click("cmdOk");
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QVERIFY(t.dialog->isVisible());
        QCOMPARE(t.find<QTabWidget>("tbsOptions")->currentWidget()->objectName(), QStringLiteral("picOptions0"));
        QCOMPARE(t.ctx.settings.BeaconInterval, 0);
    }

    // Refused beside the field, the cursor at the column; corrected, it is applied and the error goes.
    void filterErrorIsShownInPlace()
    {
        Setup t;
        t.open();
        // Counting from 1, the "x" is the ninth character, which is the column in the message.
        // Cursor positions count from 0, so the cursor is expected at 8, just before the "x".
        t.type("txtFilter", "t/p & ! x/QQ1*");
        t.find<QTabWidget>("tbsOptions")->setCurrentIndex(0);
        t.click("cmdOk");
        // A bad filter is told in the label beside the field, so no message box appears, unlike
        // the other refusals tested here.
        QVERIFY(t.messages.shown.empty());
        QVERIFY(t.dialog->isVisible());
        auto* error = t.dialog->findChild<QLabel*>(QStringLiteral("lblFilterError"));
        QVERIFY(error->text().startsWith(QStringLiteral("Filter: column 9: \"x\" is not a term")));
        // currentWidget() is evaluated before the argument, so this sees the tab Ok chose. The
        // edit() call in the argument brings the filter's tab forward only afterwards.
        QVERIFY(t.find<QTabWidget>("tbsOptions")->currentWidget()->isAncestorOf(t.edit("txtFilter")));
        QCOMPARE(t.edit("txtFilter")->cursorPosition(), 8);
        QCOMPARE(t.ctx.settings.Filter, std::string());

        QTest::keyClick(t.edit("txtFilter"), Qt::Key_End);
        // The text is still a bad filter after this space. It is the act of editing that clears
        // the error, not a new check.
        QTest::keyClicks(t.edit("txtFilter"), " ");
        QVERIFY(error->text().isEmpty());
        t.type("txtFilter", "t/p & ! b/QQ1*");
        t.click("cmdOk");
        QCOMPARE(t.ctx.settings.Filter, std::string("t/p & ! b/QQ1*"));
    }

    // The routes are shown as stored, a bad one refused on its row, and good ones applied and saved.
    void routesShowAreCheckedAndApply_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("refusal"); // empty: applied
        QTest::newRow("applied") << "2>1" << "-t/w" << "";
        QTest::newRow("no TO port") << "2>" << "" << "Route 3=2> cannot be used: not FROM>TO";
        QTest::newRow("port beyond the table") << "2>102" << "" << "Route 3=2>102 cannot be used: port 102 is not";
        QTest::newRow("filter without ports") << "" << "t/w" << "Route 3=t/w cannot be used: not FROM>TO";
        QTest::newRow("unreadable filter") << "2>1" << "t/w &&" << "Route 3=2>1 t/w && cannot be used: its filter";
        // Route 1 is stored as "1>2  t/w". The clash is on the ports alone, so a different filter
        // does not make the new route acceptable.
        QTest::newRow("same ports twice") << "1>2" << "" << "Route 3=1>2 cannot be used: Route 1 has the same ports";
    }
    void routesShowAreCheckedAndApply()
    {
        QFETCH(QString, ports);
        QFETCH(QString, filter);
        QFETCH(QString, refusal);
        Setup t;
        t.ctx.settings.Routes[0] = "1>1";
        // The two spaces are split off when the route is divided into its ports and filter
        // columns. Ok joins the two with one space, so an untouched route is stored as "1>2 t/w".
        t.ctx.settings.Routes[1] = "1>2  t/w";
        t.open();
        auto* routes = t.find<QTableWidget>("tblRoutes");
        QCOMPARE(routes->rowCount(), MaxRoutes);
        QCOMPARE(routes->item(1, 0)->text(), QStringLiteral("1>2"));
        QCOMPARE(routes->item(1, 1)->text(), QStringLiteral("t/w"));
        // Row 2 stays empty. A route keeps the number of its row, so this one is stored as route 3
        // and not moved up to close the gap.
        routes->item(3, 0)->setText(ports);
        routes->item(3, 1)->setText(filter);
        t.click("cmdOk");

        if (refusal.isEmpty()) {
            QVERIFY(t.messages.shown.empty());
            QCOMPARE(t.ctx.settings.Routes[1], std::string("1>2 t/w"));
            QCOMPARE(t.ctx.settings.Routes[3], std::string("2>1 -t/w"));
            // Read straight from disk after Ok, without a save by the test, so the file can hold
            // the routes only if Ok wrote it.
            QFile file(t.store.fileOf("Kestrin"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(text.contains("Route 3=2>1 -t/w") && text.contains("Route 0=1>1"), text.constData());
            return;
        }
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QVERIFY2(t.messages.shown[0].text.starts_with(refusal.toStdString()), t.messages.shown[0].text.c_str());
        QVERIFY(t.dialog->isVisible());
        // The refused row is made current, so the operator can see which of the routes the message
        // means.
        QCOMPARE(routes->currentRow(), 3);
        QCOMPARE(t.ctx.settings.Routes[3], std::string());
    }

    // The rows run from 0 to 32, 33 in all, whatever the number of ports in use. Row numbers are
    // table indexes: the description stored in slot 1 appears on row 1.
    void portListHasEveryAgwpePort()
    {
        Setup t;
        t.open();
        QTreeWidget* list = t.ports();
        QCOMPARE(list->topLevelItemCount(), 33);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Port"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Port Description"));
        // Each number has a leading space, with one digit or two, so the text is not padded to a
        // common width.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral(" 0"));
        QCOMPARE(list->topLevelItem(32)->text(0), QStringLiteral(" 32"));
        // Port 0 is enabled but has no description, so "Unused" speaks of the description and not
        // of the check mark.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Unused"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Port2 on 144.800"));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);

        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        list->topLevelItem(7)->setCheckState(0, Qt::Checked);
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        // Checks the whole range, so a port switched on by mistake is found as well as one that
        // was missed.
        for (int i = 0; i <= 32; ++i)
            QCOMPARE(t.ctx.portEnabled[i], i == 7);
    }

    void okAppliesEveryField()
    {
        Setup t;
        t.open();
        t.changeEverything();
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QVERIFY(t.messages.shown.empty());
        const DigiSettings& s = t.ctx.settings;
        QCOMPARE(s.Callsign, "G4ABC-1");
        QCOMPARE(s.Latitude, "49.30.00N");
        QCOMPARE(s.Longitude, "072.45.00W");
        QCOMPARE(s.DigiTxInterval, 30);
        QCOMPARE(s.DigiTxPort, 2);
        QCOMPARE(s.DigiTxPath, "RELAY,WIDE");
        QCOMPARE(s.Buffer, 250);
        QCOMPARE(s.Alias, "RELAY");
        QCOMPARE(s.SubAlias, "KSUB");
        // The single text "n0call-1, g4xyz" is split at the comma, trimmed and put in upper case,
        // one entry for each callsign.
        QCOMPARE(s.RemoteCommandFrom, (std::vector<std::string>{"N0CALL-1", "G4XYZ"}));
        QCOMPARE(s.Dupe, 12);
        QCOMPARE(s.IPAddress, "10.0.0.5");
        QCOMPARE(s.IPPort, "8001");
        QVERIFY(s.Log && s.Enabled && s.IgnoreIgate && s.EnableTrace && s.EnableWide);
        QVERIFY(!s.AlwaysDigiMobiles);
        QVERIFY(!t.ctx.portEnabled[0] && t.ctx.portEnabled[32]);
    }

    // Covers a refused key, a generated one and the rule that no message shown to the user repeats
    // the key.
    void remoteCommandKeyShowsDotsAndIsGeneratedAndApplied()
    {
        Setup t;
        t.ctx.settings.RemoteCommandKey = "old key";
        t.open();
        QLineEdit* key = t.edit("txtRemoteCommandKey");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QVERIFY(!key->displayText().contains(QStringLiteral("old key")));
        // Latin-1 would make every letter of it "?", a key that passes for ASCII.
        t.type("txtRemoteCommandKey", QStringLiteral("пароль"));
        t.click("cmdOk");
        // A QDialog that has not been finished has result 0, which equals Rejected. This shows
        // that Ok did not accept, not that the dialog was closed.
        QCOMPARE(t.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QVERIFY(t.messages.shown[0].text.starts_with("The remote command key holds a character outside printable ASCII"));
        QCOMPARE(t.ctx.settings.RemoteCommandKey, "old key");
        // Drops the refusal, so the loop at the end looks at messages shown from here on.
        t.messages.shown.clear();
        t.click("cmdGenerateKey");
        const QString first = key->text();
        QCOMPARE(first.size(), 32);
        t.click("cmdGenerateKey");
        // Two generated keys must differ, so the button cannot be handing out one fixed text.
        QVERIFY(key->text() != first);
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(t.ctx.settings.RemoteCommandKey, key->text().toStdString());
        for (const auto& shown : t.messages.shown)
            QVERIFY(shown.text.find(t.ctx.settings.RemoteCommandKey) == std::string::npos);
    }

    void refusalThenCancelChangesNothing()
    {
        Setup t;
        t.open();
        const auto before = t.edited();
        t.changeEverything();
        // The other fields hold values that pass, so the refusal comes after they have all been
        // looked at. Values applied one by one during the checks would show up as a difference in
        // edited().
        t.type("txtDupe", "8"); // the last check
        // Leaves the tab of txtDupe, so that finding picOptions2 in front later is the work of the
        // refusal.
        t.find<QTabWidget>("tbsOptions")->setCurrentIndex(0);
        t.click("cmdOk");
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QCOMPARE(t.messages.shown[0].text, "Setting Dupe to less than 9 Seconds might cause problems");
        QCOMPARE(t.messages.shown[0].title, "Kestrin");
        QCOMPARE(t.messages.shown[0].icon, UserMessages::Icon::Exclamation);
        QVERIFY(t.dialog->isVisible());
        QCOMPARE(t.find<QTabWidget>("tbsOptions")->currentWidget()->objectName(), QStringLiteral("picOptions2"));
        QCOMPARE(t.edit("txtDupe")->text(), QStringLiteral("8"));
        QVERIFY(t.edited() == before);

        // The earlier refusal must leave nothing half applied for Cancel to miss, so the values
        // are compared again after it.
        t.click("cmdCancel");
        QCOMPARE(t.dialog->result(), int(QDialog::Rejected));
        QVERIFY(t.edited() == before);
    }

    void cancelKeepsTheValues_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("Cancel") << false;
        QTest::newRow("title-bar close") << true;
    }

    void cancelKeepsTheValues()
    {
        QFETCH(bool, byCloseButton);
        Setup t;
        t.open();
        const auto before = t.edited();
        t.changeEverything();
        // Both ways out have to discard the typed values without a question or a message. close()
        // takes the route of the window's own close button.
        if (byCloseButton)
            t.dialog->close();
        else
            t.click("cmdCancel");
        QVERIFY(!t.dialog->isVisible());
        QVERIFY(t.edited() == before);
        QVERIFY(t.messages.shown.empty());
    }

    void numberFieldsTakeDigitsOnly()
    {
        Setup t;
        t.open();
        for (const char* name : {"txtBuff", "txtDupe"}) {
            QLineEdit* field = t.edit(name);
            field->clear();
            // The digits 1, 2 and 3 get through and the rest is dropped, giving "123". Backspace
            // makes it "12" and the 4 makes it "124", so the filter must also let editing keys
            // through.
            QTest::keyClicks(field, "1a2-3. x");
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, "4");
            QCOMPARE(field->text(), QStringLiteral("124"));
        }
        QTest::keyClicks(t.edit("txtTxPort"), "x");
        // The field held its default "0", to which the "x" was added.
        QCOMPARE(t.edit("txtTxPort")->text(), QStringLiteral("0x")); // other fields are not filtered

        // Pasted text skips the key filter, not the check.
        t.type("txtTxPort", "1");
        // txtTxPort was set back to a good value above, so the buffer size is the one reason for
        // the refusal. The stored 500 must then remain.
        t.type("txtBuff", "12abc");
        t.click("cmdOk");
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QCOMPARE(t.messages.shown[0].text, "Buffer Size must be a whole number from 0 to 32767");
        QVERIFY(t.dialog->isVisible());
        QCOMPARE(t.ctx.settings.Buffer, 500);
    }

    void linksTabListsEachLinkWithItsPorts()
    {
        Setup t;
        DigiSettings& s = t.ctx.settings;
        s.Interface = "AGW";
        s.IPAddress = "127.0.0.1";
        s.IPPort = "8000";
        // Element 0 belongs to link 1 and stays unset, so it gets no row. Element 1 is link 2.
        // Each link has eight ports, starting at eight times its number plus one: link 0 has 1 to
        // 8, link 2 has 17 to 24. Numbering the listed rows instead would give the second one 9 to
        // 16.
        s.Links.resize(2); // [Link 1] left out: link 2 keeps its number and ports
        s.Links[1].Interface = "KISS-Serial";
        s.Links[1].SerialDevice = "/dev/ttyUSB1";
        s.Links[1].SerialBaud = "9600";
        t.open();
        auto* links = t.find<QTreeWidget>("trvLinks");
        QCOMPARE(links->topLevelItemCount(), 2);
        const QStringList first{QStringLiteral("0"), QStringLiteral("AGW"), QStringLiteral("127.0.0.1:8000"),
                                QStringLiteral("1 to 8")};
        const QStringList second{QStringLiteral("2"), QStringLiteral("KISS-Serial"),
                                 QStringLiteral("the KISS TNC on /dev/ttyUSB1 at 9600 baud"), QStringLiteral("17 to 24")};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(links->topLevelItem(0)->text(column), first[column]);
            QCOMPARE(links->topLevelItem(1)->text(column), second[column]);
        }
        QVERIFY(links->toolTip().contains(QStringLiteral("read at the start")));
    }

    void ctrlTabSelectsTheNextTab()
    {
        Setup t;
        t.open();
        auto* tabs = t.find<QTabWidget>("tbsOptions");
        // Sent to a field inside the page, to show that the keys change the tab from there too.
        // Looking the field up puts its tab, index 0, in front first.
        QTest::keyClick(t.edit("txtCallsign"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        // After the last tab, 6, the selection wraps round to 0.
        for (int expected : {2, 3, 4, 5, 6, 0, 1}) {
            QTest::keyClick(t.dialog.get(), Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs->currentIndex(), expected);
            // Only the page in front is enabled. Setup::find relies on this rule being met, which
            // is why it switches tabs before it hands out a control.
            for (int i = 0; i < tabs->count(); ++i)
                QCOMPARE(tabs->widget(i)->isEnabled(), i == expected);
        }
    }

    void addAndEditActOnTheLiveRules()
    {
        Setup t;
        t.open();
        // Armed before cmdAdd is clicked, as the click returns only once the editor has closed.
        auto opened = t.onRuleEditor([](frmRuleEdit& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Rule"));
            QVERIFY(!editor.findChild<QPushButton*>("cmdTest")->isEnabled());
            QVERIFY(!editor.findChild<QPushButton*>("cmdClear")->isEnabled());
            editor.findChild<QLineEdit*>("txtRule")->setText(QStringLiteral("+G4*"));
            editor.findChild<QPushButton*>("cmdOk")->click();
        });
        t.click("cmdAdd");
        QVERIFY(*opened);
        // Slots 0 and 1 are taken and the last rule is not a catch-all, so the new rule goes to
        // the end, in slot 2.
        QCOMPARE(t.dialog->RuleEditIndex, 2);
        QCOMPARE(t.ctx.rules[2], "+G4*");
        QCOMPARE(t.rules()->count(), 3);

        t.rules()->setCurrentRow(0);
        QTest::qWait(0); // the list lays its rows out once the events are handled
        const QRect row = t.rules()->visualItemRect(t.rules()->item(0));
        opened = t.onRuleEditor([](frmRuleEdit& editor) {
            QCOMPARE(editor.findChild<QLineEdit*>("txtRule")->text(), QStringLiteral("+*"));
            editor.findChild<QLineEdit*>("txtRule")->setText(QStringLiteral("+Q*"));
            // The rule text was changed first, so finding "+*" still in slot 0 proves that the
            // editor's Cancel throws the edit away.
            editor.findChild<QPushButton*>("cmdCancel")->click();
        });
        doubleClick(t.rules(), row.center());
        QVERIFY(*opened);
        QCOMPARE(t.dialog->RuleEditIndex, 0);
        QCOMPARE(t.ctx.rules[0], "+*");

        // Deleting slot 1 closes the table up: "+G4*" moves from slot 2 to slot 1 and slot 2
        // becomes empty, so no gap is left between rules.
        t.rules()->setCurrentRow(1);
        t.click("cmdDelete");
        QCOMPARE(t.ctx.rules[1], "+G4*");
        QCOMPARE(t.ctx.rules[2], "");
        QCOMPARE(t.rules()->count(), 2);

        t.click("cmdCancel");
        QCOMPARE(t.ctx.rules[1], "+G4*"); // rule edits are not undone by Cancel
    }

    // Add keeps a last catch-all last; the order is changed in place; a rule
    // that an earlier one always takes is marked with its reason.
    void rulesAreAddedBeforeACatchAllMovedAndMarked()
    {
        Setup t;
        // The reverse of the usual order, with the catch-all last, so that Add has something to
        // insert before.
        t.ctx.rules[0] = "-N0CALL*";
        t.ctx.rules[1] = "+*";
        t.open();
        auto* reasons = t.find<QLabel>("lblRuleShadow");
        // isHidden reports just whether the label itself was hidden. isVisible would also be false
        // when the label's page or window is not showing.
        QVERIFY(reasons->isHidden());
        t.onRuleEditor([](frmRuleEdit& editor) {
            QCOMPARE(editor.findChild<QLineEdit*>("txtRule")->text(), QString());
            editor.findChild<QLineEdit*>("txtRule")->setText(QStringLiteral("+G4*"));
            editor.findChild<QPushButton*>("cmdOk")->click();
        });
        t.click("cmdAdd");
        // The new rule takes slot 1 and pushes "+*" to slot 2. Appended after the catch-all it
        // could never decide.
        QCOMPARE(t.dialog->RuleEditIndex, 1);
        QCOMPARE(t.ctx.rules[1], "+G4*");
        QCOMPARE(t.ctx.rules[2], "+*");

        // The catch-all climbs from slot 2 to 0, passing "+G4*" and then "-N0CALL*", which keep
        // their order between themselves. The selection follows the moved rule, so repeated clicks
        // carry the same one.
        t.rules()->setCurrentRow(2);
        t.click("cmdMoveUp");
        t.click("cmdMoveUp");
        t.click("cmdMoveUp"); // already first: nothing moves
        QCOMPARE(t.rules()->currentRow(), 0);
        QCOMPARE(std::vector<std::string>(t.ctx.rules.begin(), t.ctx.rules.begin() + 4),
                 (std::vector<std::string>{"+*", "-N0CALL*", "+G4*", ""}));
        // A rule that never decides is recognised by its tool tip; rows without one are taken as
        // unmarked.
        const auto marked = [&] {
            std::vector<int> rows;
            for (int i = 0; i < t.rules()->count(); ++i)
                if (!t.rules()->item(i)->toolTip().isEmpty())
                    rows.push_back(i);
            return rows;
        };
        // With "+*" first, both later rules are covered by it. Once it has moved down to slot 1,
        // "-N0CALL*" comes before it and is free again, so row 2 alone stays marked.
        QCOMPARE(marked(), (std::vector<int>{1, 2}));
        QVERIFY(!reasons->isHidden());
        QVERIFY2(reasons->text().startsWith(
                     QStringLiteral("Rule 1 \"-N0CALL*\" never decides: rule 0 \"+*\" matches every source it matches.")),
                 qPrintable(reasons->text()));

        t.click("cmdMoveDown");
        QCOMPARE(t.rules()->currentRow(), 1);
        QCOMPARE(t.ctx.rules[0], "-N0CALL*");
        QCOMPARE(t.ctx.rules[1], "+*");
        QCOMPARE(marked(), (std::vector<int>{2}));
    }

    void onlyTheChosenInterfacesFieldsTakeInput_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("kiss");
        QTest::newRow("AGW") << "AGW" << true << false << false;
        QTest::newRow("KISS over TCP") << "KISS-TCP" << true << false << true;
        // A serial line has no host fields but shares the KISS timing field with KISS over TCP, so
        // that column is true for both.
        QTest::newRow("KISS on a serial line") << "KISS-Serial" << false << true << true;
    }

    void onlyTheChosenInterfacesFieldsTakeInput()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, host);
        QFETCH(bool, serial);
        QFETCH(bool, kiss);
        Setup t;
        t.open();
        t.find<QComboBox>("cboInterface")->setCurrentText(chosen);
        // A widget on a disabled page counts as disabled whatever its own state. edit() brings the
        // page forward first, so the answer here is about the field itself.
        QCOMPARE(t.edit("txtIpAddress")->isEnabled(), host);
        QCOMPARE(t.edit("txtHostPort")->isEnabled(), host);
        QCOMPARE(t.edit("txtSerialDevice")->isEnabled(), serial);
        QCOMPARE(t.edit("txtSerialBaud")->isEnabled(), serial);
        QCOMPARE(t.edit("txtKissTxDelay")->isEnabled(), kiss);
    }

    void addWhenTheTableIsFull()
    {
        Setup t;
        // Fills each slot with a distinct rule, so any shift or overwrite by the failed Add would
        // show in the comparison with the copy below.
        for (int i = 0; i < TableSize; ++i)
            t.ctx.rules[i] = "+R" + std::to_string(i) + "*";
        const RuleTable before = t.ctx.rules;
        t.open();
        // Should the editor open after all, reject() closes it, so the test fails on the flag
        // instead of waiting for input.
        const auto opened = t.onRuleEditor([](frmRuleEdit& editor) { editor.reject(); });
        t.click("cmdAdd");
        // With no editor there was no inner event loop, so the timer is still pending. Handling
        // events here lets it run before the flag is read.
        QTest::qWait(0);
        QVERIFY(!*opened);
        QCOMPARE(t.messages.shown.size(), size_t(1));
        QCOMPARE(t.messages.shown[0].text, "The rule table is full (101 rules).");
        QCOMPARE(t.messages.shown[0].icon, UserMessages::Icon::Exclamation);
        QVERIFY(t.ctx.rules == before);
        QCOMPARE(t.rules()->count(), 101);
    }

    void withoutSelectionDeleteAndDoubleClickDoNothing()
    {
        Setup t;
        t.open();
        const RuleTable before = t.ctx.rules;
        QVERIFY(t.rules()->selectedItems().isEmpty());
        t.click("cmdDelete");
        const auto opened = t.onRuleEditor([](frmRuleEdit& editor) { editor.reject(); });
        // A point just inside the lower left corner, below the two rows, so the double click lands
        // on no item.
        doubleClick(t.rules(), t.rules()->viewport()->rect().bottomLeft() + QPoint(5, -5));
        QTest::qWait(0);
        QVERIFY(!*opened);
        QVERIFY(t.ctx.rules == before);
        QCOMPARE(t.rules()->count(), 2);
        QVERIFY(t.messages.shown.empty());
    }

    // The dialog shows the position UI-View32 gave; UI-View32 has moved it by the next start.
    void positionAfterARestart_data()
    {
        // One coordinate that differs from the one shown makes the whole position the operator's.
        // With just the latitude typed, the longitude stays 000.10.00W and does not become
        // 001.00.00E. Only when both are left as shown does the other program's position win at
        // the next start.
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("nextLatitude");
        QTest::addColumn<QString>("nextLongitude");
        QTest::newRow("both typed") << "49.30.00N" << "072.45.00W" << "49.30.00N" << "072.45.00W";
        QTest::newRow("latitude typed") << "49.30.00N" << "000.10.00W" << "49.30.00N" << "000.10.00W";
        QTest::newRow("longitude typed") << "51.30.00N" << "072.45.00W" << "51.30.00N" << "072.45.00W";
        QTest::newRow("left as shown: UI-View32's") << "51.30.00N" << "000.10.00W" << "52.00.00N" << "001.00.00E";
    }

    void positionAfterARestart()
    {
        Setup t;
        const QString uiView = QDir(t.storeDir.path()).filePath("UI-View32");
        QVERIFY(QDir().mkpath(uiView));
        // True only if the file opened and all bytes were accepted. The file is closed when the
        // lambda returns, so it is complete on disk before anything reads it.
        const auto write = [](const QString& path, const QByteArray& text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        // Written after Setup has loaded its settings, so the running context still holds
        // 51.30.00N. The position in these files, 5200.00N and 00100.00E, is first met by the
        // second load, which gives it as 52.00.00N and 001.00.00E.
        QVERIFY(write(t.store.fileOf("Peak Systems"), "[UI-View32]\nProgram Folder=" + uiView.toUtf8() + "\n"));
        QVERIFY(write(QDir(uiView).filePath("UIview32.ini"), "[STATION]\nLATITUDE=5200.00N\nLONGITUDE=00100.00E\n"));

        t.open();
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        t.type("txtLatitude", latitude);
        t.type("txtLongitude", longitude);
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        QVERIFY(SaveSettings(storedRecords(t.ctx), t.store, t.ctx.errorLog));

        // A new context and a new store object over the same folder stand for the restart: nothing
        // but the files carries over.
        Context next(t.clock, t.dataDir.path());
        SettingsStore again(t.storeDir.path());
        LoadSettings(storedRecords(next), again, next.tracer);
        // QTEST compares the value with the named column of the current data row.
        QTEST(QString::fromStdString(next.settings.Latitude), "nextLatitude");
        QTEST(QString::fromStdString(next.settings.Longitude), "nextLongitude");
    }

    // Fill-in digipeating is the station's own while APRS-IS is away: Ok neither shows nor stores it as the operator's.
    void okWhileFillInDigipeatingKeepsTheOperatorsValues_data()
    {
        QTest::addColumn<QString>("clicked"); // empty: none
        QTest::addColumn<bool>("fillInGoesOn");
        QTest::newRow("left as shown") << QString() << true;
        QTest::newRow("Enable Digi ticked") << "chkEnableDigi" << false;
        QTest::newRow("fill-in unticked") << "chkDigiWhenIsDown" << false;
    }

    void okWhileFillInDigipeatingKeepsTheOperatorsValues()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, fillInGoesOn);
        WindowFixture w;
        // The server is a local port where no connection is expected to succeed, so the station
        // treats APRS-IS as away and starts fill-in digipeating. Enabled is left out of the store
        // and MaxHops is 4, so the operator's values differ from those of the fill-in.
        w.writeStore("[Digi]\nCallsign=QQ1AB\nSubAlias=QQ1AB-1\nLatitude=51.30.00N\nLongitude=000.10.00W\n"
                     "DigiTxPath=WIDE2-2\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(w.engine.port()) +
                     "\nMaxHops=4\n[IGate]\nServers=127.0.0.1:1\nDigiWhenIsDown=True\n");
        Station station(w.ctx, w.store, w.messages, WindowFixture::quickTiming());
        station.load();
        station.start();
        // The change happens while the station runs its events, so the test waits for the state
        // text. Opening the dialog earlier would test the ordinary case instead.
        QVERIFY(pumpUntil([&] { return station.igate().stateText().find("fill-in digipeating on") != std::string::npos; }));
        // The live settings now carry the fill-in's values, not the operator's. These are what the
        // dialog must neither show as his nor save.
        QVERIFY(w.ctx.settings.Enabled && w.ctx.settings.DirectOnly);

        frmDigiSetup dialog(station.settings(), w.store, w.ctx.errorLog, w.messages);
        dialog.show();
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tbsOptions"));
        if (!clicked.isEmpty()) {
            auto* box = dialog.findChild<QCheckBox*>(clicked);
            // This dialog is not the one Setup owns, so find is not at hand and the page has to be
            // brought forward here. On a page behind, the box would be disabled and the click
            // would do nothing.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(box))
                    tabs->setCurrentIndex(i);
            box->click();
        }
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::string stored = w.storedText();
        // The file says enabled just when the operator ticked the box. In the other cases the
        // value in force came from the fill-in and must not reach the store.
        QCOMPARE(stored.find("Enabled=True") != std::string::npos, clicked == QLatin1String("chkEnableDigi"));
        QVERIFY2(stored.find("DirectOnly") == std::string::npos, stored.c_str());
        // The operator's limit of 4 is saved even while the fill-in holds the live one at 1.
        QVERIFY2(stored.find("MaxHops=4") != std::string::npos, stored.c_str());
        // Still away: the station goes on as a fill-in, unless the operator now digipeats or wants none.
        const DigiSettings& s = w.ctx.settings;
        // Left as shown, it is on through the fill-in. With Enable Digi ticked it is on by the
        // operator's wish, without DirectOnly and with 4 hops. With fill-in unticked it is off.
        QCOMPARE(s.Enabled, fillInGoesOn || clicked == QLatin1String("chkEnableDigi"));
        QCOMPARE(s.DirectOnly, fillInGoesOn);
        QCOMPARE(s.MaxHops, fillInGoesOn ? 1 : 4);
        // The IGate's row says what holds now, and the log tells an ended fill-in once.
        QCOMPARE(QString::fromStdString(station.igate().stateText()),
                 fillInGoesOn ? u"IGate: APRS-IS unreachable, fill-in digipeating on" : u"IGate: not connected");
        // A second Ok with nothing changed must not end the fill-in again, so the log count stays
        // at 1 where it ended and 0 where it goes on.
        frmDigiSetup again(station.settings(), w.store, w.ctx.errorLog, w.messages);
        again.show();
        again.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        QCOMPARE(QString::fromStdString(w.errorLogText()).count(u"fill-in digipeating ended"), fillInGoesOn ? 0 : 1);
    }

    void okSavesTheStoreAtOnce_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("saved") << true;
        QTest::newRow("store file cannot be written") << false;
    }

    // Before any stop: a crash or a power cut right after Ok keeps the change.
    void okSavesTheStoreAtOnce()
    {
        QFETCH(bool, writable);
        Setup t;
        const QString file = t.store.fileOf("Kestrin");
        // A folder under the file's name makes opening it for writing fail on any system and for
        // any user, without touching permissions.
        if (!writable)
            QVERIFY(QDir().mkpath(file)); // a folder where the file belongs
        t.open();
        t.type("txtCallsign", "g4abc-1");
        t.type("txtLatitude", "49.30.00N");
        t.type("txtLongitude", "072.45.00W");
        t.click("cmdOk");
        QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
        // A failed save does not undo Ok: the dialog closes as accepted and the new callsign is in
        // use, but only the message tells that it is not on disk.
        QCOMPARE(t.ctx.settings.Callsign, "G4ABC-1"); // in use either way

        if (!writable) {
            QCOMPARE(t.messages.shown.size(), size_t(1));
            const RecordingMessages::Shown& told = t.messages.shown[0];
            QCOMPARE(told.title, "Kestrin");
            QCOMPARE(told.icon, UserMessages::Icon::Critical);
            // rfind with start position 0 can match only at the beginning, so this tests for the
            // prefix. The reason follows in the brackets.
            QVERIFY2(told.text.rfind("The settings could not be saved to " + file.toStdString() + " (", 0) == 0,
                     told.text.c_str());
            QVERIFY2(told.text.find("directory") != std::string::npos, told.text.c_str()); // the reason
            QVERIFY2(told.text.find("until Kestrin stops") != std::string::npos, told.text.c_str());
            return;
        }
        QVERIFY(t.messages.shown.empty());
        // Nothing here calls SaveSettings, unlike positionAfterARestart, so what a fresh context
        // loads from the folder can only have been written by Ok.
        Context next(t.clock, t.dataDir.path());
        SettingsStore again(t.storeDir.path());
        LoadSettings(storedRecords(next), again, next.tracer);
        QCOMPARE(next.settings.Callsign, "G4ABC-1");
        QCOMPARE(next.settings.Latitude, "49.30.00N");
        QCOMPARE(next.settings.Longitude, "072.45.00W");
    }
};

// Makes a main() with a QApplication, which the widgets need, and runs the test slots. The moc
// file is included after it because a class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(frmDigiSetupTest)
#include "frmDigiSetupTest.moc"
