// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Module1.h"

#include "digipeater/Context.h"
#include "gui/MIDForm1.h"
#include "gui/frmSplash.h"
#include "shell/TerminationSignals.h"

#include <QApplication>
#include <QIcon>

namespace kestrin {

void CenterOnMain(QWidget& window, const MIDForm1& main)
{
    const QRect status = main.statusWindowRect();
    window.move(status.left() + (status.width() - window.width()) / 2,
                status.top() + (status.height() - window.height()) / 2);
}

ExitStatus Main(Context& ctx, SettingsStore& store, UserMessages& messages)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kestrin.svg")));
    MIDForm1 mainWindow(ctx, store, messages);
    frmSplash splash;
    // The main window is shown with the status window; closed while the splash was up, it stays closed.
    QObject::connect(&splash, &frmSplash::closed, &mainWindow, [&mainWindow] {
        if (mainWindow.isVisible())
            mainWindow.activateWindow();
    });
    // Ctrl+C or a termination request closes the window as its close box does, from the
    // first-start Setup dialog on.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainWindow, &QWidget::close);
    Tracer(ctx.errors, ctx.errorLog, "Module1").run("Main", [&] {
        ctx.repeater.forgetHeard();
        mainWindow.MDIForm_Load(); // the settings, on a first start the Setup dialog, the connection
        CenterOnMain(splash, mainWindow);
        splash.Form_Load();
        splash.show();
        splash.activateWindow();
    });

    QApplication::exec();
    return mainWindow.lastStopStatus();
}

} // namespace kestrin
