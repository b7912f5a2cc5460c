// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmSplash.h"

#include "gui/Metrics.h"
#include "shell/Version.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// Builds and runs the start-up window. The constructor lays out logo and labels inside Frame1, and
// Form_Load, which the owner must call, fills in the texts and starts the timer. Timer, key and
// frame click all end in close(), so closeEvent is the one place that stops the timer and emits
// closed().
QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* item = new QLabel(text, parent);
    item->setObjectName(QString::fromLatin1(name));
    item->setAttribute(Qt::WA_NoMousePropagation); // a click on it is not a click on the frame
    return item;
}

} // namespace

// Frame1 is declared before the labels in the class, so it exists by the time they take it as
// parent.
frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Frame1(new QFrame(this)),
      imgLogo(label(Frame1, "imgLogo")), lblProductName(label(Frame1, "lblProductName")),
      lblVersion(label(Frame1, "lblVersion")),
      lblCopyright(label(Frame1, "lblCopyright", QStringLiteral("Copyright 2026"))),
      lblCompany(label(Frame1, "lblCompany", QStringLiteral("For AGWPE and Dire Wolf stations"))),
      lblWarning(label(Frame1, "lblWarning",
                       QStringLiteral("A digipeater repeats on the air: run it within your licence "
                                      "and your band plan.")))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Kestrin"));
    // Without a focus policy the widget would not take the keyboard focus, and keyPressEvent would
    // not see the keys.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(twipsToPixels(this, 7380, 4245));

    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Raised);
    // Presses on the frame go to the frame, not to this widget, so they are picked up in
    // eventFilter.
    Frame1->installEventFilter(this);
    imgLogo->setAccessibleName(QStringLiteral("Kestrin logo"));
    imgLogo->setPixmap(QIcon(QStringLiteral(":/kestrin.svg")).pixmap(twipsToPixels(this, 1800, 1800)));
    imgLogo->setScaledContents(true);
    imgLogo->setFixedSize(twipsToPixels(this, 1800, 1800));
    lblProductName->setFont(arial(32.25, true));
    lblVersion->setFont(arial(12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblWarning->setWordWrap(true);

    auto* frameLayout = new QGridLayout(Frame1);
    frameLayout->addWidget(imgLogo, 0, 0, 3, 1, Qt::AlignTop);
    frameLayout->addWidget(lblProductName, 0, 1);
    frameLayout->addWidget(lblVersion, 1, 1);
    frameLayout->addWidget(lblCompany, 2, 1, Qt::AlignTop);
    frameLayout->addWidget(lblCopyright, 3, 1, Qt::AlignRight);
    frameLayout->addWidget(lblWarning, 4, 0, 1, 2);
    frameLayout->setColumnStretch(1, 1);
    frameLayout->setRowStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Frame1);

    TmrSplash.setInterval(ShowMs);
    TmrSplash.setSingleShot(true);
    connect(&TmrSplash, &QTimer::timeout, this, &QWidget::close);
}

void frmSplash::Form_Load()
{
    lblVersion->setText(QStringLiteral("Version ") + QString::fromStdString(versionText()));
    lblProductName->setText(QStringLiteral("Kestrin"));
    TmrSplash.start();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Shift, the arrows and the function keys carry no text, so they go to the base class and
    // leave the splash open.
    if (event->text().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    close();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Frame1 && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // After an early close, say at 500 ms, a running timer would call close() again at 2000 ms and
    // closed() would be emitted twice.
    TmrSplash.stop();
    emit closed();
    event->accept();
}

} // namespace kestrin
