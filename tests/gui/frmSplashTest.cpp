// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmSplash.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;

// Drives the splash window with one key press or one click per table row and checks whether it
// closes. The data slot fills the table, and QTest runs the slot of the same name without _data
// once for each row, with a new window each time.
class frmSplashTest : public QObject {
    Q_OBJECT

private slots:
    void closesOnATypedKeyOrAClickOnItsFrame_data()
    {
        QTest::addColumn<int>("key"); // 0: a click instead
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QString() << true;
        QTest::newRow("a letter") << int(Qt::Key_K) << QString() << true;
        QTest::newRow("Shift alone types nothing") << int(Qt::Key_Shift) << QString() << false;
        QTest::newRow("click on the frame") << 0 << "Frame1" << true;
        QTest::newRow("click on the product name") << 0 << "lblProductName" << false;
        QTest::newRow("click on the logo") << 0 << "imgLogo" << false;
    }

    void closesOnATypedKeyOrAClickOnItsFrame()
    {
        QFETCH(int, key);
        QFETCH(QString, clicked);
        QFETCH(bool, closes);
        frmSplash splash;
        splash.Form_Load();
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The spy is attached once the window is up, so it counts just what the key or click below
        // causes.
        QSignalSpy closed(&splash, &frmSplash::closed);

        if (key)
            QTest::keyClick(&splash, Qt::Key(key));
        else
            QTest::mouseClick(splash.findChild<QWidget*>(clicked), Qt::LeftButton, {}, QPoint(2, 2));
        // The exact count also fails a window that reports its closing twice.
        QCOMPARE(closed.count(), closes ? 1 : 0);
        QCOMPARE(splash.isVisible(), !closes);
    }
};

QTEST_MAIN(frmSplashTest)
#include "frmSplashTest.moc"
