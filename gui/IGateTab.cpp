// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/IGateTab.h"

#include "shell/Latin1Text.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace kestrin {

namespace {

// The field has no parent yet; the tab's form layout gives it one. The object name is the member's
// name, by which Qt can find the widget. No validator is set, so the field holds whatever is
// typed.
QLineEdit* edit(const char* name, const QString& tip)
{
    auto* line = new QLineEdit;
    line->setObjectName(QString::fromLatin1(name));
    line->setToolTip(tip);
    return line;
}

// Parentless like the text fields until the form takes it in.
QCheckBox* check(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// The widgets are made in the order the class declares them, then laid out in the order of the
// rows below, which differs. The ranges in the tips are only told to the user, not enforced here.
IGateTab::IGateTab(QWidget* parent)
    : QWidget(parent),
      txtIGateServers(edit("txtIGateServers", QStringLiteral("host:port,host:port, tried in turn; empty: no IGate"))),
      txtIGatePasscode(edit("txtIGatePasscode", QStringLiteral("Empty: computed from the callsign"))),
      txtIGateCallsign(edit("txtIGateCallsign", QStringLiteral("Empty: the digipeater's callsign (SubAlias)"))),
      txtIGateFilter(edit("txtIGateFilter", QStringLiteral("Sent at login: what APRS-IS sends here, such as m/50"))),
      chkIGateTx(check("chkIGateTx", QStringLiteral("Send messages from APRS-IS on the air"))),
      txtHeardMinutes(edit("txtHeardMinutes", QStringLiteral("1 to 1440"))),
      txtMaxHopsTo(edit("txtMaxHopsTo", QStringLiteral("0 to 7"))),
      txtTxLimit(edit("txtTxLimit", QStringLiteral("Per minute/per 5 minutes, such as 6/10"))),
      txtTxPath(edit("txtTxPath", QStringLiteral("The path of frames sent from APRS-IS"))),
      txtStatusMinutes(edit("txtStatusMinutes", QStringLiteral("0 to 1440; 0: no status beacon"))),
      chkDigiWhenIsDown(check("chkDigiWhenIsDown", QStringLiteral("Fill-in digipeating while APRS-IS is unreachable"))),
      txtRfToIsFilter(edit("txtRfToIsFilter", QStringLiteral("Only frames that pass go up; empty: all"))),
      txtIsToRfFilter(edit("txtIsToRfFilter", QStringLiteral("Other packets that go on the air, such as t/w")))
{
    txtIGatePasscode->setEchoMode(QLineEdit::Password); // a login, shown as the remote command key is
    // Built on the tab, the layout makes each widget added to it a child of the tab, which then
    // deletes them. None may be left out of the rows, or it would have no owner.
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("APRS-IS servers"), txtIGateServers);
    form->addRow(QStringLiteral("Passcode"), txtIGatePasscode);
    form->addRow(QStringLiteral("IGate callsign"), txtIGateCallsign);
    form->addRow(QStringLiteral("Login filter"), txtIGateFilter);
    form->addRow(QStringLiteral("RF to APRS-IS filter"), txtRfToIsFilter);
    // The box carries its own caption, so it takes the whole row instead of standing beside a
    // label.
    form->addRow(chkIGateTx);
    form->addRow(QStringLiteral("Addressee heard within (min)"), txtHeardMinutes);
    form->addRow(QStringLiteral("and within (hops)"), txtMaxHopsTo);
    form->addRow(QStringLiteral("Transmit limit"), txtTxLimit);
    form->addRow(QStringLiteral("Transmit path"), txtTxPath);
    form->addRow(QStringLiteral("APRS-IS to RF filter"), txtIsToRfFilter);
    form->addRow(QStringLiteral("Status beacon every (min)"), txtStatusMinutes);
    form->addRow(chkDigiWhenIsDown);
}

// Shows the values as they are, numbers included, since these are kept as text. Everything shown
// before is overwritten.
void IGateTab::fill(const IGateEntries& e)
{
    // The table pairs each field with the address of its text, valid only while e lives, so it
    // must not outlast this call. A new text setting needs a pair here and a line in entries().
    const std::pair<QLineEdit*, const std::string*> texts[] = {
        {txtIGateServers, &e.servers},   {txtIGatePasscode, &e.passcode},     {txtIGateCallsign, &e.callsign},
        {txtIGateFilter, &e.filter},     {txtHeardMinutes, &e.heardMinutes}, {txtMaxHopsTo, &e.maxHopsTo},
        {txtTxLimit, &e.txLimit},        {txtTxPath, &e.txPath},             {txtStatusMinutes, &e.statusMinutes},
        {txtRfToIsFilter, &e.rfToIsFilter}, {txtIsToRfFilter, &e.isToRfFilter}};
    for (const auto& [line, text] : texts)
        line->setText(latin1Text(*text));
    chkIGateTx->setChecked(e.tx);
    chkDigiWhenIsDown->setChecked(e.digiWhenIsDown);
}

// The reverse of fill(): reads the widgets into a new value and changes nothing else. A number
// comes back as typed, even when empty or out of range, so the caller has to check it.
IGateEntries IGateTab::entries() const
{
    IGateEntries e;
    e.servers = latin1Bytes(txtIGateServers->text());
    e.passcode = latin1Bytes(txtIGatePasscode->text());
    e.callsign = latin1Bytes(txtIGateCallsign->text());
    e.filter = latin1Bytes(txtIGateFilter->text());
    e.tx = chkIGateTx->isChecked();
    e.heardMinutes = latin1Bytes(txtHeardMinutes->text());
    e.maxHopsTo = latin1Bytes(txtMaxHopsTo->text());
    e.txLimit = latin1Bytes(txtTxLimit->text());
    e.txPath = latin1Bytes(txtTxPath->text());
    e.statusMinutes = latin1Bytes(txtStatusMinutes->text());
    e.digiWhenIsDown = chkDigiWhenIsDown->isChecked();
    e.rfToIsFilter = latin1Bytes(txtRfToIsFilter->text());
    e.isToRfFilter = latin1Bytes(txtIsToRfFilter->text());
    return e;
}

} // namespace kestrin
