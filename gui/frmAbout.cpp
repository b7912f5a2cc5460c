// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmAbout.h"

#include "base/UserMessages.h"
#include "gui/Metrics.h"
#include "shell/Version.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace kestrin {

// Shows the About dialog and starts an external system-information viewer from its second button.
// The dialog is laid out once in the constructor and has a fixed size; the viewers are tried in
// turn, and the user gets a message only when none of them starts.
void StartSysInfo(UserMessages& messages)
{
    // The desktops' own viewers first, then the general ones.
    for (const char* viewer : {"hardinfo", "kinfocenter", "gnome-system-monitor", "lshw-gtk"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
        // A viewer that is found but fails to start does not end the search. A detached one keeps
        // running after the program has closed.
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    messages.show("Kestrin", "System Information Is Unavailable At This Time", UserMessages::Icon::Information);
}

frmAbout::frmAbout(UserMessages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      picIcon(new QLabel(this)), lblTitle(new QLabel(QStringLiteral("Kestrin"), this)),
      lblVersion(new QLabel(QStringLiteral("Version ") + QString::fromStdString(versionText()), this)),
      lblDescription(new QLabel(QStringLiteral("An attempt to create an intelligent Digipeater."), this)),
      lblDisclaimer(new QLabel(QStringLiteral("Repeating on the air is the station operator's "
                                              "responsibility: keep to your licence and your band plan."),
                               this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdSysInfo(new QPushButton(QStringLiteral("&System Info..."), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Kestrin"));
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setAccessibleName(QStringLiteral("Kestrin"));
    picIcon->setPixmap(QIcon(QStringLiteral(":/kestrin.svg")).pixmap(48, 48));
    picIcon->setAlignment(Qt::AlignTop);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(arial(14.25, true));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto* layout = new QGridLayout(this);
    // The icon spans the three rows of title, version and description; the notice and the buttons
    // below span both columns.
    layout->addWidget(picIcon, 0, 0, 3, 1);
    layout->addWidget(lblTitle, 0, 1);
    layout->addWidget(lblVersion, 1, 1);
    layout->addWidget(lblDescription, 2, 1);
    layout->addWidget(lblDisclaimer, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog: nothing to resize or maximise
    // A word-wrapped label has no natural width, and the fixed size is taken from the layout; this
    // width keeps the notice from wrapping into a narrow column. At 96 DPI it is 353 pixels.
    lblDisclaimer->setMinimumWidth(twipsToPixelsX(this, 5300));

    // Enter presses OK as the default button; Escape rejects, which closes the same way.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // The lambda holds a reference to the messages object, which must therefore outlive the
    // dialog.
    connect(cmdSysInfo, &QPushButton::clicked, this, [&messages] { StartSysInfo(messages); });
}

} // namespace kestrin
