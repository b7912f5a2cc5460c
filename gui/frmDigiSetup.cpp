// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmDigiSetup.h"

#include "base/UserMessages.h"
#include "config/FirstStart.h"
#include "config/RuleEditing.h"
#include "config/SettingsTable.h"
#include "engine/Rules.h"
#include "errors/EnhancedErrors_Module.h"
#include "gui/IGateTab.h"
#include "gui/RoutesBox.h"
#include "gui/Metrics.h"
#include "gui/frmMap.h"
#include "gui/frmRuleEdit.h"
#include "regions/RegionEditing.h"
#include "shell/Latin1Text.h"
#include "shell/Links.h"
#include "shell/SettingsEditing.h"
#include "shell/Station.h"
#include "transport/Interfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrin {

namespace {

// Builds the setup dialog and carries the settings into its controls and back. The constructor
// builds the pages, fills them from the settings owner and then listens for its changes to rules
// and regions. Ok gathers the controls into one record and has it checked; only when the entries,
// the routes and the question about regions all pass is it applied and saved. Rules and regions
// are edited through the settings owner at once, without waiting for Ok, and its signals refill
// the lists. Number fields are found by object name, so those names must agree with the settings
// table.
constexpr int DialogWidth = 8070, DialogHeight = 5220; // 1/1440 inch
constexpr int PanelWidth = 7245, PanelHeight = 3780;

// The object name is how numberField and showField find the control later, so it has to be unique
// within the dialog.
QLineEdit* lineEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Buttons and check boxes are known by their caption, without its mnemonic.
template <class Button>
Button* captioned(const char* name, const QString& caption)
{
    auto* button = new Button(caption);
    button->setObjectName(QLatin1String(name));
    // The caption "Move Do&wn" is announced as "Move Down", and trimming takes the blank off the
    // end of "Auto Adjust Region ".
    button->setAccessibleName(QString(caption).remove(u'&').trimmed());
    return button;
}

QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    // Through the buddy a screen reader can announce this text for a field that has no accessible
    // name of its own.
    label->setBuddy(buddy);
    return label;
}

// A field of the settings table, named as its row names it, and the label the row gives it.
QLineEdit* lineEdit(const SetupField& field)
{
    return lineEdit(field.objectName);
}

QLabel* labelFor(const SetupField& field, QWidget* buddy)
{
    return labelFor(QLatin1String(field.label), buddy);
}

// The layout's widgets were created without a parent; setLayout makes them children of the box,
// which then owns and deletes them.
QGroupBox* frame(const char* name, const QString& title, QLayout* layout)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QLatin1String(name));
    box->setLayout(layout);
    return box;
}

} // namespace

// The parameters hide the members of the same name in this body. The settings owner is a QObject
// held by reference, so it must outlive the dialog.
frmDigiSetup::frmDigiSetup(SettingsEditing& settings, SettingsStore& store, ErrorLog& errorLog, UserMessages& messages,
                           QWidget* parent)
    : QDialog(parent), settings(settings), store(store), errorLog(errorLog), messages(messages)
{
    setObjectName(QStringLiteral("frmDigiSetup"));
    setWindowTitle(QStringLiteral("Digipeater Setup"));
    setModal(true);

    tbsOptions = new QTabWidget;
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    const QString tabs[] = {QStringLiteral("General"), QStringLiteral("AGWPE"), QStringLiteral("Basic Digi"),
                            QStringLiteral("Rules"), QStringLiteral("Region"), QStringLiteral("Links")};
    // An initialiser list in braces is evaluated from left to right, so the pages are built in tab
    // order. They set the members that fillFromSettings writes to, so all of them must have run
    // before it is called.
    QWidget* const pages[] = {generalPage(), agwpePage(), basicDigiPage(), rulesPage(), regionPage(), linksPage()};
    // The 6 must match the length of both arrays above. The IGate tab is added after the loop and
    // becomes the seventh, with index 6.
    for (int i = 0; i < 6; ++i) {
        pages[i]->setObjectName(QStringLiteral("picOptions%1").arg(i));
        // At 96 DPI a twip is 1/15 pixel, so a panel is at least 483 by 252 pixels: 7245 / 15 by
        // 3780 / 15.
        pages[i]->setMinimumSize(twipsToPixels(this, PanelWidth, PanelHeight));
        tbsOptions->addTab(pages[i], tabs[i]);
        // The group numbers count from 1 and stop at the fourth tab: Rules, at index 3, is Group4,
        // while Region and Links get neither data nor a tooltip.
        if (i < 4) {
            tbsOptions->tabBar()->setTabData(i, QStringLiteral("Group%1").arg(i + 1));
            tbsOptions->setTabToolTip(i, QStringLiteral("Set Options for Group %1").arg(i + 1));
        }
    }
    igateTab = new IGateTab;
    igateTab->setObjectName(QStringLiteral("picOptions5"));
    tbsOptions->addTab(igateTab, QStringLiteral("IGate"));
    // Only the shown panel takes input, as only it can be seen.
    auto enableShownPanel = [this](int shown) {
        // Enabling a page again leaves those children disabled that were disabled by themselves,
        // so the fields switched off by the chosen interface stay off after a change of tab.
        for (int i = 0; i < tbsOptions->count(); ++i)
            tbsOptions->widget(i)->setEnabled(i == shown);
    };
    connect(tbsOptions, &QTabWidget::currentChanged, this, enableShownPanel);
    // The first tab became the current one when it was added, before the signal was connected, so
    // the panels are set once by hand.
    enableShownPanel(0);

    auto* cmdOk = captioned<QPushButton>("cmdOk", QStringLiteral("&Ok"));
    auto* cmdCancel = captioned<QPushButton>("cmdCancel", QStringLiteral("&Cancel"));
    cmdOk->setDefault(true);
    // Push buttons in a dialog are auto-default, so one that has the focus would take Enter. With
    // this off, Enter goes to Ok even while Cancel has the focus.
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmDigiSetup::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addLayout(buttons);

    // This fills every page except Links, which took its rows from the settings while it was
    // built. The signals connected below only serve later changes.
    fillFromSettings(settings.operatorSettings(), settings.portEnabled());
    // The rule editor and the region editor store through the same owner; the lists follow it.
    connect(&settings, &SettingsEditing::rulesChanged, this, &frmDigiSetup::FillRulesList);
    connect(&settings, &SettingsEditing::regionsChanged, this, &frmDigiSetup::FillRegionsList);

    // The designed size, grown where the system's font needs more room.
    resize(twipsToPixels(this, DialogWidth, DialogHeight).expandedTo(sizeHint()));
    // Centred after the resize, because the position depends on the final size.
    centerOnScreen(*this);
}

// Controls that other methods use by pointer are kept as members. The fields that come from the
// settings table stay local and are reached again through numberField. Everything is created
// without a parent and joins the dialog when its page becomes a tab.
QWidget* frmDigiSetup::generalPage()
{
    chkEnableDigi = captioned<QCheckBox>("chkEnableDigi", QStringLiteral("Enable Digi"));
    txtCallsign = lineEdit("txtCallsign");
    chkLog = captioned<QCheckBox>("chkLog", QStringLiteral("Log Digi details to file"));
    // The row of the settings table is looked up by the compiler. The field's object name and its
    // label both come from that one row, so they cannot drift apart.
    constexpr const SetupField& Buffer = settingKey("Buffer").dialog;
    QLineEdit* txtBuff = digitsOnly(lineEdit(Buffer));
    auto* general = new QGridLayout;
    general->addWidget(chkEnableDigi, 0, 0, 1, 3);
    general->addWidget(labelFor(QStringLiteral("Callsign"), txtCallsign), 1, 0);
    general->addWidget(txtCallsign, 1, 1, 1, 2);
    general->addWidget(chkLog, 2, 0, 1, 3);
    general->addWidget(labelFor(Buffer, txtBuff), 3, 0);
    general->addWidget(txtBuff, 3, 1);
    general->addWidget(new QLabel(QStringLiteral("Lines")), 3, 2);
    // Row 4 holds nothing and takes all the spare height, which keeps rows 0 to 3 together at the
    // top.
    general->setRowStretch(4, 1);

    txtLatitude = lineEdit("txtLatitude");
    txtLongitude = lineEdit("txtLongitude");
    txtLatitude->setPlaceholderText(QStringLiteral("such as 51.30.00N"));
    txtLatitude->setToolTip(QStringLiteral("Degrees.minutes.hundredths and N or S, such as 51.30.00N"));
    txtLongitude->setPlaceholderText(QStringLiteral("such as 000.10.00W"));
    txtLongitude->setToolTip(QStringLiteral("Degrees.minutes.hundredths and E or W, such as 000.10.00W"));
    constexpr const SetupField& TxInterval = settingKey("DigiTxInterval").dialog;
    constexpr const SetupField& TxPort = settingKey("DigiTxPort").dialog;
    txtPath = lineEdit("txtPath");
    auto* xmit = new QGridLayout;
    const std::pair<QString, QLineEdit*> rows[] = {{QStringLiteral("Latitude"), txtLatitude},
                                                   {QStringLiteral("Longitude"), txtLongitude},
                                                   {QLatin1String(TxInterval.label), lineEdit(TxInterval)},
                                                   {QLatin1String(TxPort.label), lineEdit(TxPort)},
                                                   {QStringLiteral("Path"), txtPath}};
    int row = 0;
    for (const auto& [text, edit] : rows) {
        xmit->addWidget(labelFor(text, edit), row, 0);
        // The row number rises only after the field is placed, so a label and its field share a
        // row. After the five pairs it is 5, the empty row that gets the stretch below.
        xmit->addWidget(edit, row++, 1);
    }
    xmit->setRowStretch(row, 1);

    constexpr const SetupField& BeaconInterval = settingKey("BeaconInterval").dialog;
    QLineEdit* txtBeaconInterval = digitsOnly(lineEdit(BeaconInterval));
    txtBeaconInterval->setToolTip(QStringLiteral("Minutes between APRS position beacons; 0: none"));
    txtBeaconSymbol = lineEdit("txtBeaconSymbol");
    txtBeaconSymbol->setMaxLength(2);
    txtBeaconSymbol->setToolTip(QStringLiteral("Symbol table and symbol; /# is a digipeater"));
    txtBeaconComment = lineEdit("txtBeaconComment");
    txtBeaconComment->setMaxLength(43);
    txtBeaconPath = lineEdit("txtBeaconPath");
    auto* beacon = new QGridLayout;
    beacon->addWidget(labelFor(BeaconInterval, txtBeaconInterval), 0, 0);
    beacon->addWidget(txtBeaconInterval, 0, 1);
    beacon->addWidget(labelFor(QStringLiteral("Symbol"), txtBeaconSymbol), 0, 2);
    beacon->addWidget(txtBeaconSymbol, 0, 3);
    beacon->addWidget(labelFor(QStringLiteral("Path"), txtBeaconPath), 0, 4);
    beacon->addWidget(txtBeaconPath, 0, 5);
    beacon->addWidget(labelFor(QStringLiteral("Comment"), txtBeaconComment), 1, 0);
    // The comment field spans columns 1 to 5, so it runs under the three fields of the row above.
    beacon->addWidget(txtBeaconComment, 1, 1, 1, 5);
    beacon->setColumnStretch(5, 1);

    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(frame("fraGeneral", QStringLiteral(" General "), general), 0, 0);
    layout->addWidget(frame("fraXmit", QStringLiteral("Digi Xmit Setup"), xmit), 0, 1);
    layout->addWidget(frame("fraBeacon", QStringLiteral(" APRS Position Beacon "), beacon), 1, 0, 1, 2);
    return page;
}

// A view of the links that cannot be edited. entries does not read this tree and nothing fills it
// again after it is built, so it shows the links as they were when the dialog was created.
QWidget* frmDigiSetup::linksPage()
{
    trvLinks = new QTreeWidget;
    trvLinks->setObjectName(QStringLiteral("trvLinks"));
    trvLinks->setAccessibleName(QStringLiteral("Links"));
    trvLinks->setHeaderLabels(
        {QStringLiteral("Link"), QStringLiteral("Kind"), QStringLiteral("Engine"), QStringLiteral("Station ports")});
    trvLinks->setRootIsDecorated(false);
    trvLinks->setUniformRowHeights(true);
    const QString readAtStart = QStringLiteral("Links are read at the start of Kestrin: link 0 is set on the AGWPE "
                                               "tab, further links in [Link 1] to [Link 3] of Kestrin.ini");
    trvLinks->setToolTip(readAtStart);
    for (const LinkRow& row : linkRows(settings.settings()))
        trvLinks->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(row.link), QString::fromStdString(row.kind),
                                                       QString::fromStdString(row.engine),
                                                       QString::fromStdString(row.ports)}));
    // The columns are measured after the rows are in, since their widths come from the contents.
    for (int column = 0; column < trvLinks->columnCount(); ++column)
        trvLinks->resizeColumnToContents(column);
    auto* note = new QLabel(readAtStart + QStringLiteral("."));
    note->setWordWrap(true);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(trvLinks);
    layout->addWidget(note);
    return page;
}

// Only the headers of the port tree are made here; fillFromSettings adds one row for each port.
// The fields for the host, the serial device and the KISS parameters are all present whichever
// interface is chosen, and the choice only enables or disables them.
QWidget* frmDigiSetup::agwpePage()
{
    txtIpAddress = lineEdit("txtIpAddress");
    constexpr const SetupField& HostPort = settingKey("IPPort").dialog;
    QLineEdit* txtHostPort = lineEdit(HostPort);
    trvAGWPorts = new QTreeWidget;
    trvAGWPorts->setObjectName(QStringLiteral("trvAGWPorts"));
    trvAGWPorts->setAccessibleName(QStringLiteral("AGWPE ports"));
    trvAGWPorts->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Port Description")});
    trvAGWPorts->setRootIsDecorated(false);
    trvAGWPorts->setUniformRowHeights(true);

    cboInterface = new QComboBox;
    cboInterface->setObjectName(QStringLiteral("cboInterface"));
    // The length is passed along because a string_view need not end in a null character. These
    // item texts are also what showInterface compares with and what entries hands back as the
    // interface.
    for (std::string_view name : interfaces::All)
        cboInterface->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    cboInterface->setToolTip(QStringLiteral("Link 0's engine; links are read at the start of Kestrin, so this "
                                            "takes effect at the next start"));
    txtSerialDevice = lineEdit("txtSerialDevice");
    txtSerialDevice->setToolTip(QStringLiteral("Such as /dev/ttyUSB0, or COM3 on Windows"));
    constexpr const SetupField& SerialBaud = settingKey("SerialBaud").dialog;
    QLineEdit* txtSerialBaud = lineEdit(SerialBaud);

    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(labelFor(QStringLiteral("Interface"), cboInterface), 0, 0);
    layout->addWidget(cboInterface, 0, 1);
    layout->addWidget(labelFor(QStringLiteral("Host IP"), txtIpAddress), 1, 0);
    layout->addWidget(txtIpAddress, 1, 1);
    layout->addWidget(labelFor(HostPort, txtHostPort), 1, 2);
    layout->addWidget(txtHostPort, 1, 3);
    layout->addWidget(labelFor(QStringLiteral("Serial Device"), txtSerialDevice), 2, 0);
    layout->addWidget(txtSerialDevice, 2, 1);
    layout->addWidget(labelFor(SerialBaud, txtSerialBaud), 2, 2);
    layout->addWidget(txtSerialBaud, 2, 3);
    auto* kiss = new QHBoxLayout;
    // The braces hold copies of the three rows that live as long as the loop, so the reference
    // stays valid throughout.
    for (const SettingKey& parameter :
         {settingKey("KissTxDelay"), settingKey("KissPersist"), settingKey("KissSlotTime")}) {
        QLineEdit* edit = lineEdit(parameter.dialog);
        edit->setToolTip(QStringLiteral("0 to 255, sent to the TNC at each connect; empty: not sent"));
        kiss->addWidget(labelFor(parameter.dialog, edit));
        kiss->addWidget(edit);
    }
    QGroupBox* fraKiss = frame("fraKiss", QStringLiteral(" KISS TNC "), kiss);
    layout->addWidget(fraKiss, 3, 0, 1, 4);
    // Only the fields of the chosen interface take input.
    const auto showInterface = [this, fraKiss, txtHostPort, txtSerialBaud](const QString& chosen) {
        // The lambda outlives this method, so it holds copies of the pointers. With "KISS-Serial"
        // the device, the baud rate and the KISS frame are enabled and the host fields are not;
        // with "AGW" only the host and its port are; any other name enables the host fields
        // together with the KISS frame.
        const bool serial = chosen == QLatin1String("KISS-Serial");
        for (QWidget* field : {txtSerialDevice, txtSerialBaud})
            field->setEnabled(serial);
        for (QWidget* field : {txtIpAddress, txtHostPort})
            field->setEnabled(!serial);
        fraKiss->setEnabled(chosen != QLatin1String("AGW"));
    };
    connect(cboInterface, &QComboBox::currentTextChanged, this, showInterface);
    // The combo box selected its first entry before the signal was connected, so the first state
    // is set by hand. When fillFromSettings picks another entry, the signal does the same work.
    showInterface(cboInterface->currentText());
    layout->addWidget(trvAGWPorts, 4, 0, 1, 4);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(3, 1);
    return page;
}

// Three frames stand at the right of the basic settings. The numeric fields here are local and go
// through digitsOnly; the combo box, the check boxes and the text fields are members, because
// fillFromSettings and entries name them one by one.
QWidget* frmDigiSetup::basicDigiPage()
{
    chkIgnoreIgate = captioned<QCheckBox>("chkIgnoreIgate", QStringLiteral("Ignore ALL Igate Traffic"));
    txtAlias = lineEdit("txtAlias");
    txtSubAlias = lineEdit("txtSubAlias");
    chkWide = captioned<QCheckBox>("chkWide", QStringLiteral("Enable Widen-n"));
    chkTrace = captioned<QCheckBox>("chkTrace", QStringLiteral("Enable Tracen-n"));
    constexpr const SetupField& Dupe = settingKey("Dupe").dialog;
    QLineEdit* txtDupe = digitsOnly(lineEdit(Dupe));
    txtRemoteCommandFrom = lineEdit("txtRemoteCommandFrom");
    txtRemoteCommandFrom->setToolTip(QStringLiteral("Callsigns separated by commas"));
    auto* basic = new QGridLayout;
    basic->addWidget(chkIgnoreIgate, 0, 0, 1, 2);
    basic->addWidget(labelFor(QStringLiteral("Alias"), txtAlias), 1, 0);
    basic->addWidget(txtAlias, 1, 1);
    basic->addWidget(labelFor(QStringLiteral("Sub Alias"), txtSubAlias), 2, 0);
    basic->addWidget(txtSubAlias, 2, 1);
    basic->addWidget(chkWide, 3, 0, 1, 2);
    basic->addWidget(chkTrace, 4, 0, 1, 2);
    basic->addWidget(labelFor(Dupe, txtDupe), 5, 0);
    basic->addWidget(txtDupe, 5, 1);
    // The longest label: its box gets the frame's whole width below it.
    basic->addWidget(labelFor(QStringLiteral("Remote commands from"), txtRemoteCommandFrom), 6, 0, 1, 2);
    basic->addWidget(txtRemoteCommandFrom, 7, 0, 1, 2);
    txtRemoteCommandKey = lineEdit("txtRemoteCommandKey");
    // Dots, and no copy out of the field: the key lets anyone stop the station.
    txtRemoteCommandKey->setEchoMode(QLineEdit::Password);
    txtRemoteCommandKey->setToolTip(QStringLiteral("The same key on both stations; empty: no proof asked"));
    auto* cmdGenerateKey = captioned<QPushButton>("cmdGenerateKey", QStringLiteral("Generate"));
    connect(cmdGenerateKey, &QPushButton::clicked, this, &frmDigiSetup::cmdGenerateKey_Click);
    basic->addWidget(labelFor(QStringLiteral("Remote command key"), txtRemoteCommandKey), 8, 0, 1, 2);
    basic->addWidget(txtRemoteCommandKey, 9, 0);
    basic->addWidget(cmdGenerateKey, 9, 1);
    basic->setRowStretch(10, 1);

    chkAlwaysDigiMobiles = captioned<QCheckBox>("chkAlwaysDigiMobiles", QStringLiteral("Always Digi mobiles"));
    auto* exceptions = new QVBoxLayout;
    exceptions->addWidget(chkAlwaysDigiMobiles);
    chkNewDigisAllowed = captioned<QCheckBox>("chkNewDigisAllowed", QStringLiteral("New digipeaters allowed"));
    chkNewDigisAllowed->setToolTip(QStringLiteral("A digipeater entered in Digi Stations starts ticked: "
                                                  "frames it repeated are repeated again"));
    exceptions->addWidget(chkNewDigisAllowed);
    exceptions->addStretch();

    chkOwnCallInWide = captioned<QCheckBox>("chkOwnCallInWide", QStringLiteral("Own call in WIDEn-N paths"));
    chkOwnCallInWide->setToolTip(QStringLiteral("Write the Sub Alias into the WIDEn-N paths it repeats, "
                                                "as Dire Wolf's digipeater does"));
    auto* limits = new QGridLayout;
    limits->addWidget(chkOwnCallInWide, 0, 0, 1, 2);
    // The check box takes row 0, so the three limits go to rows 1 to 3, and row 4 is left empty
    // for the stretch.
    int row = 1;
    for (const auto& [field, tip] :
         {std::pair{settingKey("MaxHops").dialog, QStringLiteral("Hops a WIDEn-N or TRACEn-N may ask; 0: any")},
          std::pair{settingKey("MaxPerSourcePerMinute").dialog,
                    QStringLiteral("Repeats of one source callsign a minute; 0: any")},
          std::pair{settingKey("MaxRepeatsPerMinute").dialog,
                    QStringLiteral("Repeats of all sources on one port a minute; 0: any")}}) {
        // Each pair gives the table row for the name and label of the field, and the tooltip that
        // goes with it. No pointer is kept, since the object name is enough to find the field
        // again.
        QLineEdit* edit = digitsOnly(lineEdit(field));
        edit->setToolTip(tip);
        limits->addWidget(labelFor(field, edit), row, 0);
        limits->addWidget(edit, row++, 1);
    }
    limits->setRowStretch(row, 1);

    chkDirectOnly = captioned<QCheckBox>("chkDirectOnly", QStringLiteral("Direct only (fill-in)"));
    chkDirectOnly->setToolTip(QStringLiteral("Repeat only frames that no digipeater has repeated yet"));
    constexpr const SetupField& Viscous = settingKey("ViscousDelay").dialog;
    QLineEdit* txtViscousDelay = digitsOnly(lineEdit(Viscous));
    txtViscousDelay->setToolTip(QStringLiteral("Seconds a repeat waits, dropped when another digipeater "
                                               "repeats the frame first; 0: none"));
    cboPreempt = new QComboBox;
    cboPreempt->setObjectName(QStringLiteral("cboPreempt"));
    // These texts are matched with the stored value, including upper and lower case, and are
    // handed back by entries. A renamed item would no longer be found, and the box would fall back
    // to the first one, Off.
    cboPreempt->addItems({QStringLiteral("Off"), QStringLiteral("Trace"), QStringLiteral("Mark"), QStringLiteral("Drop")});
    cboPreempt->setToolTip(QStringLiteral("Take this station's call or alias from later in the path: remove the unused "
                                          "elements before it (Trace), mark them used (Mark) or remove all before it "
                                          "(Drop)"));
    auto* role = new QGridLayout;
    role->addWidget(chkDirectOnly, 0, 0, 1, 2);
    role->addWidget(labelFor(Viscous, txtViscousDelay), 1, 0);
    role->addWidget(txtViscousDelay, 1, 1);
    role->addWidget(labelFor(QStringLiteral("Preempt"), cboPreempt), 2, 0);
    role->addWidget(cboPreempt, 2, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(frame("fraExceptions", QStringLiteral(" Exceptions "), exceptions));
    // Only this frame has a stretch factor, so it takes the spare height of the column and the
    // frames above and below keep their own.
    side->addWidget(frame("fraLimits", QStringLiteral(" Paths and Limits "), limits), 1);
    side->addWidget(frame("fraRole", QStringLiteral(" Role "), role));
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    // The widths are shared 3 to 2 between the basic settings and the column of smaller frames.
    layout->addWidget(frame("fraBasicDigi", QStringLiteral(" Basic Digi "), basic), 3);
    layout->addLayout(side, 2);
    return page;
}

// The row of a rule in the list is also its index in the settings, because FillRulesList adds the
// rules in order from the first. Adding, editing, deleting and moving all rely on this.
QWidget* frmDigiSetup::rulesPage()
{
    lstRules = new QListWidget;
    lstRules->setObjectName(QStringLiteral("lstRules"));
    lstRules->setAccessibleName(QStringLiteral("Rules"));
    auto* cmdAdd = captioned<QPushButton>("cmdAdd", QStringLiteral("Add"));
    auto* cmdDelete = captioned<QPushButton>("cmdDelete", QStringLiteral("Delete"));
    auto* cmdMoveUp = captioned<QPushButton>("cmdMoveUp", QStringLiteral("Move &Up"));
    auto* cmdMoveDown = captioned<QPushButton>("cmdMoveDown", QStringLiteral("Move Do&wn"));
    // None of these may take Enter while focused, as the dialog would otherwise press the button
    // instead of Ok.
    for (QPushButton* button : {cmdAdd, cmdDelete, cmdMoveUp, cmdMoveDown})
        button->setAutoDefault(false);
    connect(cmdAdd, &QPushButton::clicked, this, &frmDigiSetup::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmDigiSetup::cmdDelete_Click);
    connect(cmdMoveUp, &QPushButton::clicked, this, [this] { moveSelectedRule(true); });
    connect(cmdMoveDown, &QPushButton::clicked, this, [this] { moveSelectedRule(false); });
    // The slot takes no argument and asks the list for its selection, as the Delete and Move
    // buttons do.
    connect(lstRules, &QListWidget::itemDoubleClicked, this, &frmDigiSetup::lstRules_DblClick);
    lblRuleShadow = new QLabel;
    lblRuleShadow->setObjectName(QStringLiteral("lblRuleShadow"));
    lblRuleShadow->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addSpacing(cmdAdd->sizeHint().height() / 2);
    buttons->addWidget(cmdMoveUp);
    buttons->addWidget(cmdMoveDown);
    buttons->addStretch();
    txtFilter = lineEdit("txtFilter");
    txtFilter->setToolTip(QStringLiteral("Only frames this expression passes are repeated, after the rules; "
                                         "for example t/p & ! d/* (empty: every frame)"));
    // This label stands under the expression. cmdOk_Click writes to it when the filter is refused
    // at a known column; other refusals appear in a message box.
    lblFilterError = new QLabel;
    lblFilterError->setObjectName(QStringLiteral("lblFilterError"));
    lblFilterError->setWordWrap(true);
    lblFilterError->setStyleSheet(QStringLiteral("color: #b00020"));
    // The error stays until the expression is changed.
    connect(txtFilter, &QLineEdit::textEdited, lblFilterError, &QLabel::clear);
    auto* filter = new QGridLayout;
    filter->addWidget(labelFor(QStringLiteral("Filter"), txtFilter), 0, 0);
    filter->addWidget(txtFilter, 0, 1);
    filter->addWidget(lblFilterError, 1, 1);

    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(lstRules, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(lblRuleShadow, 1, 0, 1, 2);
    layout->addLayout(filter, 2, 0, 1, 2);
    routesBox = new RoutesBox;
    layout->addWidget(routesBox, 3, 0, 1, 2);
    // The rules in row 0 and the routes in row 3 share the spare height equally; the shadow notes
    // and the filter keep the height they need.
    layout->setRowStretch(0, 1);
    layout->setRowStretch(3, 1);
    return page;
}

QWidget* frmDigiSetup::regionPage()
{
    chkRegionEnable = captioned<QCheckBox>("chkRegionEnable", QStringLiteral("Enable Regional Digi"));
    chkRegionEnable->setToolTip(QStringLiteral("Repeat a frame with a position only when it lies in a region"));
    auto* chkAutoRegion = captioned<QCheckBox>("chkAutoRegion", QStringLiteral("Auto Adjust Region "));
    chkAutoRegion->setToolTip(QStringLiteral("not used"));
    lstRegions = new QListWidget;
    lstRegions->setObjectName(QStringLiteral("lstRegions"));
    lstRegions->setAccessibleName(QStringLiteral("Regions"));
    auto* cmdMapEdit = captioned<QPushButton>("cmdMapEdit", QStringLiteral("Map"));
    cmdMapEdit->setAutoDefault(false);
    connect(cmdMapEdit, &QPushButton::clicked, this, &frmDigiSetup::cmdMapEdit_Click);
    auto* cmdRegionDelete = captioned<QPushButton>("Command2", QStringLiteral("De&lete"));
    cmdRegionDelete->setAutoDefault(false);
    connect(cmdRegionDelete, &QPushButton::clicked, this, &frmDigiSetup::cmdRegionDelete_Click);

    auto* regionButtons = new QVBoxLayout;
    regionButtons->addWidget(cmdMapEdit);
    regionButtons->addWidget(cmdRegionDelete);
    regionButtons->addStretch();
    auto* region = new QGridLayout;
    region->addWidget(chkRegionEnable, 0, 0);
    region->addWidget(chkAutoRegion, 1, 0);
    region->addWidget(lstRegions, 2, 0);
    region->addLayout(regionButtons, 2, 1);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame("fraRegion", QStringLiteral(" Region "), region));
    return page;
}

// Works on copies of the settings and port flags, so the offered values reach only the controls.
// The settings keep their old values until Ok applies the entries, and Cancel leaves them
// untouched. It fills a second time over what the constructor put into the controls.
void frmDigiSetup::offerFirstStartValues()
{
    DigiSettings offered = settings.operatorSettings();
    PortEnabled ports = settings.portEnabled();
    firstStartValues(offered, ports);
    fillFromSettings(offered, ports);
}

// The counterpart of entries: a control added to one needs its line in the other, or its value is
// lost between opening the dialog and Ok. The rules, the regions and the port descriptions come
// from the settings owner and not from the arguments, so they are the same whichever values are
// offered.
void frmDigiSetup::fillFromSettings(const DigiSettings& s, const PortEnabled& ports)
{
    FillRulesList();
    igateTab->fill(igateEntriesOf(s));
    routesBox->fill(s.Routes);
    txtIpAddress->setText(latin1Text(s.IPAddress));
    // findText gives -1 for a name that is not in the list; max turns it into 0, so the first
    // interface is shown instead of an empty box.
    cboInterface->setCurrentIndex(std::max(0, cboInterface->findText(latin1Text(s.Interface))));
    txtSerialDevice->setText(latin1Text(s.SerialDevice));
    // Each name must belong to a line edit on one of the pages, since the pointer found is used
    // without a check.
    for (const auto& [name, text] : numberEntriesOf(s))
        numberField(name)->setText(latin1Text(text));
    txtCallsign->setText(latin1Text(s.Callsign));
    txtLatitude->setText(latin1Text(s.Latitude));
    txtLongitude->setText(latin1Text(s.Longitude));
    txtPath->setText(latin1Text(s.DigiTxPath));
    txtAlias->setText(latin1Text(s.Alias));
    txtSubAlias->setText(latin1Text(s.SubAlias));
    // The stored list of calls becomes one line of text, with a comma and a blank between two
    // calls. entries passes the line on whole, and splitting it is left to what follows.
    QStringList senders;
    for (const std::string& call : s.RemoteCommandFrom)
        senders << latin1Text(call);
    txtRemoteCommandFrom->setText(senders.join(QStringLiteral(", ")));
    txtRemoteCommandKey->setText(latin1Text(s.RemoteCommandKey));

    chkLog->setChecked(s.Log);
    chkEnableDigi->setChecked(s.Enabled);
    chkIgnoreIgate->setChecked(s.IgnoreIgate);
    chkTrace->setChecked(s.EnableTrace);
    chkWide->setChecked(s.EnableWide);
    chkAlwaysDigiMobiles->setChecked(s.AlwaysDigiMobiles);
    chkOwnCallInWide->setChecked(s.OwnCallInWide);
    chkNewDigisAllowed->setChecked(s.NewDigisAllowed);
    txtBeaconSymbol->setText(latin1Text(s.BeaconSymbol));
    txtBeaconComment->setText(latin1Text(s.BeaconComment));
    txtBeaconPath->setText(latin1Text(s.BeaconPath));
    chkDirectOnly->setChecked(s.DirectOnly);
    cboPreempt->setCurrentIndex(std::max(cboPreempt->findText(latin1Text(s.Preempt)), 0));
    chkRegionEnable->setChecked(s.RegionalDigi);
    txtFilter->setText(latin1Text(s.Filter));
    // Setting the text from code does not emit textEdited, so a refusal left from an earlier Ok
    // has to be cleared here.
    lblFilterError->clear();

    // The tree is emptied first because the dialog can be filled twice. entries expects row i to
    // be port i, from 0 to SetupPorts - 1.
    trvAGWPorts->clear();
    for (int i = 0; i < SetupPorts; ++i) {
        const std::string& description = settings.portDescriptions()[i];
        // Giving the tree as the parent appends the item, so the rows arise in port order.
        // "Unused" is only shown for an empty description and is not stored anywhere.
        auto* item = new QTreeWidgetItem(trvAGWPorts, {QStringLiteral(" %1").arg(i),
                                                       description.empty() ? QStringLiteral("Unused")
                                                                           : latin1Text(description)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ports[i] ? Qt::Checked : Qt::Unchecked);
    }
    trvAGWPorts->resizeColumnToContents(0);

    FillRegionsList();
}

// Runs when the dialog is filled and at each regionsChanged. The list is built anew each time, so
// the selection is lost and a further delete needs a new one.
void frmDigiSetup::FillRegionsList()
{
    lstRegions->clear();
    for (const std::string& row : regionRows(settings.regions()))
        lstRegions->addItem(latin1Text(row));
}

void frmDigiSetup::cmdGenerateKey_Click()
{
    // 128 bits from the system's source, as hex: typed into the peer's dialog without ambiguity.
    QByteArray key(16, Qt::Uninitialized);
    // The 16 bytes are written as 16 / 4 = 4 words of 32 bits, so nothing of the uninitialised
    // array remains.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
    // The 16 bytes give 32 hex digits. Only the field changes here; the key is passed on by
    // entries when Ok is pressed.
    txtRemoteCommandKey->setText(QString::fromLatin1(key.toHex().toUpper()));
}

// Runs when the dialog is filled and at each rulesChanged. Clearing deletes the items and with
// them the selection, so item pointers taken before a change to the rules must not be used after
// it.
void frmDigiSetup::FillRulesList()
{
    lstRules->clear();
    for (const std::string& rule : settings.rules()) {
        // The first empty rule ends the list. Nothing after it is shown, and entries would not
        // read it back either.
        if (rule.empty())
            break;
        lstRules->addItem(latin1Text(rule));
    }
    // The row keeps the rule's own text, which Ok reads back; the mark and the reason go beside it.
    const std::vector<ShadowedRule> shadowed = shadowedRules(settings.rules());
    if (!shadowed.empty()) {
        // A blank of the mark's size keeps the unmarked rules in line with the marked ones.
        QPixmap blank(lstRules->iconSize().isValid() ? lstRules->iconSize() : QSize(16, 16));
        // A new pixmap holds undefined pixels until it is filled. The transparent one only takes
        // up the room of the mark.
        blank.fill(Qt::transparent);
        for (int row = 0; row < lstRules->count(); ++row)
            lstRules->item(row)->setIcon(QIcon(blank));
    }
    QStringList reasons;
    for (const ShadowedRule& rule : shadowed) {
        const QString reason = latin1Text(shadowReason(settings.rules(), rule));
        // The index of the shadowed rule is used as the row, which holds because the rules above
        // were added from index 0 without gaps.
        QListWidgetItem* item = lstRules->item(static_cast<int>(rule.rule));
        // Replaces the blank icon that the loop above gave to each row.
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        item->setToolTip(reason);
        reasons << reason + QLatin1Char('.');
    }
    lblRuleShadow->setText(reasons.join(u'\n'));
    // A hidden label takes no room in the layout, so without reasons the list gets the space.
    lblRuleShadow->setVisible(!reasons.isEmpty());
}

// Reads the controls into one record and changes nothing, so it can be called on entries that are
// not valid yet. Numbers stay text, as they were typed. The rules are taken from the list, not
// from the settings. The routes are not part of the record; cmdOk_Click checks and stores them
// separately.
SetupEntries frmDigiSetup::entries() const
{
    SetupEntries e;
    for (int i = 0; i < lstRules->count(); ++i)
        e.rules.push_back(latin1Bytes(lstRules->item(i)->text()));
    e.callsign = latin1Bytes(txtCallsign->text());
    e.latitude = latin1Bytes(txtLatitude->text());
    e.longitude = latin1Bytes(txtLongitude->text());
    e.path = latin1Bytes(txtPath->text());
    e.log = chkLog->isChecked();
    e.enableDigi = chkEnableDigi->isChecked();
    e.ignoreIgate = chkIgnoreIgate->isChecked();
    e.alias = latin1Bytes(txtAlias->text());
    e.subAlias = latin1Bytes(txtSubAlias->text());
    e.remoteCommandFrom = latin1Bytes(txtRemoteCommandFrom->text());
    // UTF-8, not Latin-1: a letter Latin-1 lacks would become "?", and the check would pass it.
    e.remoteCommandKey = txtRemoteCommandKey->text().toStdString();
    e.trace = chkTrace->isChecked();
    e.wide = chkWide->isChecked();
    e.alwaysDigiMobiles = chkAlwaysDigiMobiles->isChecked();
    // Each row must exist, as the items are used without a check; fillFromSettings has added
    // exactly SetupPorts of them.
    for (int i = 0; i < SetupPorts; ++i)
        e.ports[i] = trvAGWPorts->topLevelItem(i)->checkState(0) == Qt::Checked;
    e.ipAddress = latin1Bytes(txtIpAddress->text());
    e.interface = cboInterface->currentText().toStdString();
    e.serialDevice = latin1Bytes(txtSerialDevice->text());
    e.ownCallInWide = chkOwnCallInWide->isChecked();
    e.newDigisAllowed = chkNewDigisAllowed->isChecked();
    e.beaconSymbol = latin1Bytes(txtBeaconSymbol->text());
    e.beaconComment = latin1Bytes(txtBeaconComment->text());
    e.beaconPath = latin1Bytes(txtBeaconPath->text());
    e.directOnly = chkDirectOnly->isChecked();
    e.preempt = latin1Bytes(cboPreempt->currentText());
    e.regionalDigi = chkRegionEnable->isChecked();
    e.filter = latin1Bytes(txtFilter->text());
    // The new record already carries the names of its number fields, so only the texts are filled
    // in. The names lead to the same controls that fillFromSettings wrote to.
    for (auto& [name, text] : e.numbers)
        text = latin1Bytes(numberField(name)->text());
    e.igate = igateTab->entries();
    return e;
}

// Checks the entries first, then the routes, then asks about missing regions. Any of these can end
// the method with the dialog still open, the control in question focused and nothing applied. Only
// after the last one are the settings changed, so a refused Ok never leaves them half updated.
void frmDigiSetup::cmdOk_Click()
{
    const SetupOutcome outcome = checkSetup(entries());
    // Warnings are shown whether or not the entries are then refused, and they do not stop Ok by
    // themselves.
    for (const SetupMessage& warning : outcome.warnings)
        messages.show(warning.title, warning.text, warning.icon);
    if (const auto* refused = std::get_if<SetupRefusal>(&outcome.result)) {
        // A refusal at a column of the expression is shown beside it, the cursor there.
        if (refused->column > 0 && refused->field == "txtFilter") {
            // Reached only for the filter with a column above 0. A refusal of the filter without a
            // column goes to the message box below, like that of any other field.
            lblFilterError->setText(latin1Text(refused->message.text));
            showField(refused->field);
            // Columns count from 1 and cursor positions from 0: column 5 gives position 4, just
            // before the fifth character.
            txtFilter->setCursorPosition(static_cast<int>(refused->column) - 1);
            return;
        }
        messages.show(refused->message.title, refused->message.text, refused->message.icon);
        // The box blocks until it is closed, so the focus is set after it and stays on the field.
        showField(refused->field);
        return;
    }
    // problem has already made the offending row current, so focusing the table puts the user on
    // that row.
    if (const std::optional<std::string> problem = routesBox->problem()) {
        messages.show("Kestrin", *problem, UserMessages::Icon::Exclamation);
        showField("tblRoutes");
        return;
    }
    // std::get throws if the result holds another type; a refusal has already returned above.
    const auto& applied = std::get<SetupApplied>(outcome.result);
    if (applied.RegionalDigi && regionRows(settings.regions()).empty()
        && !messages.ask("Kestrin",
                         "Regional Digi is enabled, but no region is stored: no frame with a position "
                         "will be repeated.\r\nDo you wish to go on?",
                         UserMessages::Icon::Question)) {
        // After a No the dialog returns to the check box, where the regional setting can be
        // switched off, or a region can be added through the map on the same tab.
        showField("chkRegionEnable");
        return;
    }
    settings.applySetup(applied);
    // The routes go in separately because the checked record does not contain them. They are set
    // before the save, so one save covers both.
    settings.setRoutes(routesBox->routes());
    // Saved now, not only at the stop: a crash or a power cut must not take the change with it.
    std::string why;
    // A failed save neither undoes the changes nor keeps the dialog open. They are already
    // applied, so the user is told the reason and how long they will hold, and the dialog then
    // closes as accepted.
    if (!settings.save(&why))
        messages.show("Kestrin",
                      settingsNotSavedText(store, why,
                                           "the changes hold only until Kestrin stops, which tries to save them again",
                                           errorLog.path()),
                      UserMessages::Icon::Critical);
    accept();
}

// The refused control, on its tab, ready for the correction.
void frmDigiSetup::showField(const std::string& objectName)
{
    // The search covers all levels below the dialog, so it also reaches the table inside the
    // routes box. A name that matches nothing is ignored, and the tab and the focus stay as they
    // are.
    auto* field = findChild<QWidget*>(QString::fromStdString(objectName));
    if (!field)
        return;
    // The page that contains the control is found by ancestry, so the caller needs to know only
    // the object name and not the tab.
    for (int i = 0; i < tbsOptions->count(); ++i) {
        if (tbsOptions->widget(i)->isAncestorOf(field))
            tbsOptions->setCurrentIndex(i);
    }
    // The focus comes after the change of tab: the pages not shown are disabled, and a disabled
    // widget does not accept the focus.
    field->setFocus();
}

// The row is handed over in RuleEditIndex, which the caller must set first: the row for the new
// rule when adding, the chosen row when editing. exec blocks until the editor is closed.
void frmDigiSetup::editRule(bool adding)
{
    frmRuleEdit(settings, RuleEditIndex, adding ? frmRuleEdit::Mode::Add : frmRuleEdit::Mode::Edit, this).exec();
}

void frmDigiSetup::cmdAdd_Click()
{
    // No row comes back when the table has no room for another rule, and then the editor is not
    // opened.
    const std::optional<size_t> row = addedRuleRow(settings.rules());
    if (!row) {
        messages.show("Kestrin", "The rule table is full (101 rules).", UserMessages::Icon::Exclamation);
        return;
    }
    // With no more than 101 rules the row always fits into 16 bits.
    RuleEditIndex = static_cast<int16_t>(*row);
    editRule(true);
}

void frmDigiSetup::moveSelectedRule(bool up)
{
    const QList<QListWidgetItem*> selected = lstRules->selectedItems();
    if (selected.isEmpty())
        return;
    // The row is taken as a number before the move, because refilling the list deletes the items
    // that selected points to. Moving row 3 up selects row 2 afterwards, and moving it down
    // selects row 4, so the same rule can be moved on by pressing the button again.
    const int row = lstRules->row(selected.first());
    if (settings.moveRule(static_cast<size_t>(row), up)) // the list is filled again
        lstRules->setCurrentRow(up ? row - 1 : row + 1);
}

void frmDigiSetup::lstRules_DblClick()
{
    const QList<QListWidgetItem*> selected = lstRules->selectedItems();
    if (selected.isEmpty())
        return;
    // The row equals the index of the rule in the settings, so the editor opens on the rule that
    // was clicked.
    RuleEditIndex = static_cast<int16_t>(lstRules->row(selected.first()));
    editRule(false);
}

void frmDigiSetup::cmdDelete_Click()
{
    const QList<QListWidgetItem*> selected = lstRules->selectedItems();
    if (selected.isEmpty())
        return;
    // The row is worked out before the call, while the item still exists; the deletion leads to a
    // refill of the list. The rule is removed at once, without a question and without waiting for
    // Ok.
    settings.deleteRule(static_cast<size_t>(lstRules->row(selected.first())));
}

void frmDigiSetup::cmdMapEdit_Click()
{
    frmMap(settings, store, errorLog, messages, this).exec();
}

void frmDigiSetup::cmdRegionDelete_Click()
{
    // Without a selection nothing is asked and nothing happens.
    const QList<QListWidgetItem*> selected = lstRegions->selectedItems();
    if (selected.isEmpty())
        return;
    if (!messages.ask("Kestrin", "Are you sure you wish to delete this region.", UserMessages::Icon::Question))
        return;
    // The row is used as the index of the region, so regionRows must give one row for each region,
    // in the stored order.
    settings.deleteRegion(static_cast<size_t>(lstRegions->row(selected.first()))); // the list follows
}

// Ctrl+Tab moves to the next tab and wraps round: with seven tabs, index 6 leads to (6 + 1) % 7 =
// 0. The modifiers must be exactly Ctrl. The key arrives here only when the focused control has
// not handled it.
void frmDigiSetup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
        return;
    }
    // The base class must see the remaining keys, as it handles Enter for the default button and
    // Escape for Cancel.
    QDialog::keyPressEvent(event);
}

// Makes this dialog watch the events of the field, which eventFilter then judges. The field is
// returned so that the call can be wrapped around its creation.
QLineEdit* frmDigiSetup::digitsOnly(QLineEdit* field)
{
    field->installEventFilter(this);
    return field;
}

// Finds a field only after its page has been added to the dialog, since before that it is not a
// child. The result is null when no line edit has the name. The length is passed because the view
// need not end in a null character.
QLineEdit* frmDigiSetup::numberField(std::string_view objectName) const
{
    return findChild<QLineEdit*>(QLatin1String(objectName.data(), static_cast<qsizetype>(objectName.size())));
}

// Number fields refuse typed characters other than digits; editing keys pass.
bool frmDigiSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // This is the text the key would enter. Arrow keys give none and Backspace gives a control
        // character, so both pass; a 7 passes as well, while a letter is stopped. Returning true
        // ends the event there, and the field never receives it.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (std::ranges::any_of(typed, [](QChar c) { return c.isPrint() && !CheckNum(c.unicode(), false); }))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrin
