// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Metrics.h"
#include "gui/SplitterHost.h"
#include "support/Fakes.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace kestrin::detail {
QWidget* createSplitterFrom(const QStringList& folders, QWidget* host, ErrorLog& log);
}

using namespace kestrin;

namespace {

// A host window made as the windows make theirs: two lists, a splitter over them.
struct Host {
    test::FakeClock clock;
    ErrorStack stack;
    QTemporaryDir logFolder;
    LogFailures logFailures;
    // The log is built from the four members above it, so they have to be declared first.
    ErrorLog log{stack, clock, logFolder.path(), logFailures};
    QWidget window;
    QListWidget* lstIn = new QListWidget(&window);
    QListWidget* lstOut = new QListWidget(&window);
    QWidget* splitter = nullptr;

    void place(QWidget* created)
    {
        splitter = created;
        // Set by name, so that this code needs no header of the plugin; the lists go in as plain
        // QWidget pointers.
        splitter->setProperty("Child1", QVariant::fromValue<QWidget*>(lstIn));
        splitter->setProperty("Child2", QVariant::fromValue<QWidget*>(lstOut));
        splitter->setProperty("SplitterWidth", twipsToPixelsX(&window, 50));
        window.resize(400, 300);
        splitter->setGeometry(0, 0, 400, 300);
        window.show();
    }
    QByteArray logText() const
    {
        QFile file(log.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class SplitterHostTest : public QObject {
    Q_OBJECT

private slots:
    void pluginBesideTheProgramGivesTheSplitter()
    {
        Host host;
        host.place(createSplitter(&host.window, host.log));

        QCOMPARE(host.splitter->metaObject()->className(), "varnock::Splitter");
        QCOMPARE(host.splitter->parentWidget(), &host.window);
        const int barWidth = twipsToPixelsX(&host.window, 50);
        QCOMPARE(host.lstIn->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(host.lstOut->x() - (host.lstIn->x() + host.lstIn->width()), barWidth);
        // right() is x + width - 1, so 399 is the last column of 400.
        QCOMPARE(host.lstOut->geometry().right(), 399);
        // What the bar leaves may be an odd number of pixels, so the halves may differ by one.
        QVERIFY(qAbs(host.lstIn->width() - host.lstOut->width()) <= 1);
        QCOMPARE(host.lstIn->height(), 300);
        QVERIFY(host.logText().isEmpty());
    }

    void withoutThePluginAStandInAndOneReport_data()
    {
        QTest::addColumn<QByteArray>("libraryContent"); // empty: no library at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a plugin") << QByteArray("not a shared object");
    }
    void withoutThePluginAStandInAndOneReport()
    {
        QFETCH(QByteArray, libraryContent);
        QTemporaryDir folder;
        if (!libraryContent.isEmpty()) {
            QFile library(folder.filePath(QStringLiteral("varnock.so")));
            QVERIFY(library.open(QIODevice::WriteOnly));
            library.write(libraryContent);
        }

        Host host;
        host.place(detail::createSplitterFrom({folder.path()}, &host.window, host.log));

        QVERIFY(host.splitter);
        QCOMPARE(host.lstIn->geometry(), QRect(0, 0, 200, 300));
        QCOMPARE(host.lstOut->geometry(), QRect(200, 0, 200, 300));
        QCOMPARE(host.window.childAt(100, 100), host.lstIn->viewport());
        const QByteArray text = host.logText();
        QCOMPARE(text.count("Error N"), 1);
        QVERIFY2(text.contains("varnock.so"), text.constData());
        QVERIFY2(text.contains("Varnock.Splitter"), text.constData());
    }
};

QTEST_MAIN(SplitterHostTest)
#include "SplitterHostTest.moc"
