// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/SetupChecks.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace kestrin {

class ErrorLog;
class IGateTab;
class RoutesBox;
class SettingsEditing;
class SettingsStore;
class UserMessages;

// "Digipeater Setup": edits the settings, rules and port switches; Ok applies
// them and saves the store at once.
class frmDigiSetup final : public QDialog {
    Q_OBJECT

public:
    // The four references are bound here for the dialog's whole life, so the objects behind them
    // must outlive it.
    frmDigiSetup(SettingsEditing& settings, SettingsStore& store, ErrorLog& errorLog, UserMessages& messages,
                 QWidget* parent = nullptr);

    // The rule the Edit Rule dialog works on; set just before it opens.
    int16_t RuleEditIndex = 0;

    void FillRulesList();
    // A first start, with no store yet: the fields show the recommended
    // station; Ok applies them as any other values.
    void offerFirstStartValues();

protected:
    // QDialog's own handler closes on Escape and presses the default button on Enter; a key that
    // is not passed on to it loses that behaviour.
    void keyPressEvent(QKeyEvent* event) override;
    // Sees events only of objects on which this dialog was installed as filter; returning true
    // keeps the event from its target.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* generalPage();
    QWidget* agwpePage();
    QWidget* basicDigiPage();
    QWidget* rulesPage();
    QWidget* regionPage();
    QWidget* linksPage();
    void fillFromSettings(const DigiSettings& s, const PortEnabled& ports);
    void FillRegionsList();
    SetupEntries entries() const;
    // A field whose digits are all it takes from the keyboard; pasted text is checked by Ok.
    QLineEdit* digitsOnly(QLineEdit* field);
    // The number fields the settings table describes, filled and read by their objectName.
    QLineEdit* numberField(std::string_view objectName) const;
    void showField(const std::string& objectName);
    void editRule(bool adding);

    void cmdOk_Click();
    void cmdGenerateKey_Click();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void moveSelectedRule(bool up);
    void lstRules_DblClick();
    void cmdMapEdit_Click();
    void cmdRegionDelete_Click();

    SettingsEditing& settings;
    SettingsStore& store; // named when it cannot be saved; where the region editor finds the maps
    ErrorLog& errorLog;
    UserMessages& messages;

    QTabWidget* tbsOptions = nullptr;
    IGateTab* igateTab = nullptr;
    RoutesBox* routesBox = nullptr;
    QCheckBox* chkEnableDigi = nullptr;
    QLineEdit* txtCallsign = nullptr;
    QCheckBox* chkLog = nullptr;
    QLineEdit* txtLatitude = nullptr;
    QLineEdit* txtLongitude = nullptr;
    QLineEdit* txtPath = nullptr;
    QLineEdit* txtIpAddress = nullptr;
    QComboBox* cboInterface = nullptr;
    QLineEdit* txtSerialDevice = nullptr;
    QTreeWidget* trvAGWPorts = nullptr;
    QTreeWidget* trvLinks = nullptr;
    QCheckBox* chkIgnoreIgate = nullptr;
    QLineEdit* txtAlias = nullptr;
    QLineEdit* txtSubAlias = nullptr;
    QCheckBox* chkWide = nullptr;
    QCheckBox* chkTrace = nullptr;
    QLineEdit* txtRemoteCommandFrom = nullptr;
    QLineEdit* txtRemoteCommandKey = nullptr;
    QCheckBox* chkAlwaysDigiMobiles = nullptr;
    QCheckBox* chkOwnCallInWide = nullptr;
    QCheckBox* chkNewDigisAllowed = nullptr;
    QLineEdit* txtBeaconSymbol = nullptr;
    QLineEdit* txtBeaconComment = nullptr;
    QLineEdit* txtBeaconPath = nullptr;
    QListWidget* lstRules = nullptr;
    QLabel* lblRuleShadow = nullptr; // why the marked rules never decide
    QLineEdit* txtFilter = nullptr;
    QLabel* lblFilterError = nullptr;
    QCheckBox* chkDirectOnly = nullptr;
    QComboBox* cboPreempt = nullptr;
    QCheckBox* chkRegionEnable = nullptr;
    QListWidget* lstRegions = nullptr;
};

} // namespace kestrin
