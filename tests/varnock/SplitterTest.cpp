// SPDX-License-Identifier: GPL-3.0-or-later
#include "varnock/PropertyBag.h"
#include "varnock/Splitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using varnock::PropertyBag;
using varnock::Splitter;

namespace {

// Drives the splitter through its properties, its saved form and synthetic mouse and key events,
// then checks pane and bar geometry, signals, cursor and colours. Most layout tests start from a
// Host, which builds a shown window with a splitter and two panes. The bar is measured in the
// splitter's coordinates and the panes in the window's, so this offset is added for the panes
// alone. Expected sizes come from the free length, which is the control's length less the bar's
// width, shared out by the split percentage.
const QPoint Offset(10, 20);

// A host window with the splitter at an offset and two panes made after it,
// so the panes lie above it.
struct Host {
    QWidget window;
    // The window owns the splitter and both panes as their Qt parent and deletes them with itself.
    Splitter* splitter = new Splitter(&window);
    QWidget* one = new QWidget(&window);
    QWidget* two = new QWidget(&window);

    Host(Splitter::splitterOrientation orientation, QSize size, int barWidth, int percent)
    {
        window.resize(1400, 1200);
        splitter->setOrientation(orientation);
        splitter->setSplitPercent(percent);
        splitter->setSplitterWidth(barWidth);
        splitter->setChild1(one);
        splitter->setChild2(two);
        splitter->setGeometry(QRect(Offset, size));
        // Qt holds back a hidden widget's resize event until it is shown, so this call delivers
        // the one for the geometry set above.
        window.show();
    }
    // Found by object name, so renaming the bar inside the splitter would make this return null.
    QWidget* bar() const { return splitter->findChild<QWidget*>(QStringLiteral("SplitterBar")); }
};

// Delivers the event directly and returns once it is handled, without moving the real pointer. The
// position is in the target's own coordinates, so the same point means another place in the window
// after the bar has moved.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Renders the bar itself rather than reading the screen, so panes lying over it do not matter and
// no repaint has to be awaited.
QColor barPixel(QWidget* bar)
{
    return bar->grab().toImage().pixelColor(1, 1);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once for each row.
class SplitterTest : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        // Column names and types have to match the QFETCH lines of the test, or the fetch fails at
        // run time.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("barRect");
        QTest::addColumn<QRect>("second");

        // The free length is 1000 - 50 = 950, half of it 475; the bar then ends at 525, where the
        // second pane starts.
        QTest::newRow("vertical, even") << int(Splitter::splitVertical) << QSize(1000, 400) << 50 << 50
                                        << QRect(0, 0, 475, 400) << QRect(475, 0, 50, 400) << QRect(525, 0, 475, 400);
        // a = 237.5: the edges are rounded, so the boxes still meet.
        QTest::newRow("horizontal, quarter") << int(Splitter::splitHorizontal) << QSize(600, 1000) << 50 << 25
                                             << QRect(0, 0, 600, 238) << QRect(0, 238, 600, 50)
                                             << QRect(0, 288, 600, 712);
        // All of the free 300 - 20 = 280 goes to the second pane, and the bar sits at the start.
        QTest::newRow("vertical, nothing to the first") << int(Splitter::splitVertical) << QSize(300, 200) << 20 << 0
                                                        << QRect(0, 0, 0, 200) << QRect(0, 0, 20, 200)
                                                        << QRect(20, 0, 280, 200);
        // With a bar of width 0 the free length is the full 200, so the panes meet at 100.
        QTest::newRow("horizontal, no bar") << int(Splitter::splitHorizontal) << QSize(300, 200) << 0 << 50
                                            << QRect(0, 0, 300, 100) << QRect(0, 100, 300, 0)
                                            << QRect(0, 100, 300, 100);
    }
    void layout()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, barWidth);
        QFETCH(int, percent);
        QFETCH(QRect, first);
        QFETCH(QRect, barRect);
        QFETCH(QRect, second);

        Host host(Splitter::splitterOrientation(orientation), size, barWidth, percent);

        // The panes are placed in their own parent's coordinates.
        QCOMPARE(host.one->geometry(), first.translated(Offset));
        QCOMPARE(host.bar()->geometry(), barRect);
        QCOMPARE(host.two->geometry(), second.translated(Offset));
        // The splitter places the panes without adopting them; they remain children of the window.
        QCOMPARE(host.one->parentWidget(), &host.window);
    }

    // A pane whose computed size is negative keeps its old rectangle, while the bar and the other
    // pane still move.
    void negativeSizeLeavesThatPaneWhereItWas()
    {
        Host host(Splitter::splitVertical, QSize(1000, 400), 50, 50);
        const QRect secondBefore = host.two->geometry();

        host.splitter->setSplitPercent(150); // b = 950 * -0.5

        // The first pane gets 950 * 1.5 = 1425, wider than the control itself.
        QCOMPARE(host.one->geometry(), QRect(Offset, QSize(1425, 400)));
        QCOMPARE(host.bar()->geometry(), QRect(1425, 0, 50, 400));
        QCOMPARE(host.two->geometry(), secondBefore);

        // Back to an even split, so that both panes have a regular rectangle to compare with
        // below.
        host.splitter->setSplitPercent(50);
        const QRect firstBefore = host.one->geometry();
        const QRect secondNow = host.two->geometry();
        // A new bar width causes no layout by itself, so the panes keep the rectangles just
        // captured until the resize.
        host.splitter->setSplitterWidth(200);
        host.splitter->resize(100, 400); // the bar wider than the control: a = b = -50
        QCOMPARE(host.one->geometry(), firstBefore);
        QCOMPARE(host.two->geometry(), secondNow);
        // The bar is placed even when neither pane can be: it starts at the computed -50.
        QCOMPARE(host.bar()->geometry(), QRect(-50, 0, 200, 400));
    }

    void resizeRaisedWithNoChildren()
    {
        QWidget window;
        auto* splitter = new Splitter(&window);
        // Connected before the geometry is set, so that an early signal is counted too.
        QSignalSpy resized(splitter, &Splitter::Resize);
        splitter->setGeometry(0, 0, 200, 100);
        window.show();

        // The test asks that the signal comes, not how often: setting the geometry and showing the
        // window could each raise it.
        QVERIFY(resized.count() >= 1);
        // A default splitter has a bar of 50 at 50 percent: (200 - 50) / 2 = 75.
        QCOMPARE(splitter->findChild<QWidget*>(QStringLiteral("SplitterBar"))->geometry(), QRect(75, 0, 50, 100));
    }

    void propertyWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("laysOut");

        QTest::newRow("Orientation") << "Orientation" << QVariant(-1) << true;
        // The null is wrapped as a QWidget pointer, so the variant carries a widget pointer type
        // that can be written to a pane property.
        QTest::newRow("Child1") << "Child1" << QVariant::fromValue<QWidget*>(nullptr) << true;
        QTest::newRow("Child2") << "Child2" << QVariant::fromValue<QWidget*>(nullptr) << true;
        QTest::newRow("SplitPercent") << "SplitPercent" << QVariant(30) << true;
        // Width and colour are announced like the others but trigger no layout, so a new width
        // shows at the next one.
        QTest::newRow("SplitterWidth") << "SplitterWidth" << QVariant(10) << false;
        QTest::newRow("SplitterColor") << "SplitterColor" << QVariant(QColor(Qt::red)) << false;
    }
    void propertyWrites()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(bool, laysOut);

        Host host(Splitter::splitVertical, QSize(1000, 400), 50, 50);
        const QRect barBefore = host.bar()->geometry();
        const QMetaProperty property =
            host.splitter->metaObject()->property(host.splitter->metaObject()->indexOfProperty(name.toLatin1()));
        // The spies are made after Host has set its own values, so they count this one write
        // alone.
        QSignalSpy notified(host.splitter, property.notifySignal());
        QSignalSpy changed(host.splitter, &Splitter::PropertyChanged);
        QSignalSpy resized(host.splitter, &Splitter::Resize);

        // Writing by name goes through Qt's meta-object and returns false when the value cannot be
        // converted to the property's type.
        QVERIFY(host.splitter->setProperty(name.toLatin1(), value));

        // One write raises two signals: the property's own and the shared PropertyChanged, which
        // carries the property's name.
        QCOMPARE(notified.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), name);
        QCOMPARE(resized.count(), laysOut ? 1 : 0);
        if (!laysOut)
            QCOMPARE(host.bar()->geometry(), barBefore);
    }

    // Both values lie just outside 0 to 255. They are dropped without a signal and the default of
    // 50 stays. A percentage above 100 but within a byte is accepted, as the 150 in the
    // negative-size test shows.
    void byteValuesOutOfRangeAreRefused()
    {
        Splitter splitter;
        QSignalSpy changed(&splitter, &Splitter::PropertyChanged);
        splitter.setSplitPercent(256);
        splitter.setSplitterWidth(-1);
        QCOMPARE(splitter.SplitPercent(), 50);
        QCOMPARE(splitter.SplitterWidth(), 50);
        QCOMPARE(changed.count(), 0);
    }

    // Zero reads back as 0 and the other values tried read back as -1, whatever their sign or
    // size; the bar's cursor follows the value read.
    void orientationReadBack_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("cursor");

        QTest::newRow("0") << 0 << 0 << int(Qt::SizeHorCursor);
        QTest::newRow("-1") << -1 << -1 << int(Qt::SizeVerCursor);
        QTest::newRow("1") << 1 << -1 << int(Qt::SizeVerCursor);
        QTest::newRow("5") << 5 << -1 << int(Qt::SizeVerCursor);
        QTest::newRow("-7") << -7 << -1 << int(Qt::SizeVerCursor);
    }
    void orientationReadBack()
    {
        QFETCH(int, written);
        QFETCH(int, read);
        QFETCH(int, cursor);

        Splitter splitter;
        // Starts away from the default orientation, so that a write of 0 that had no effect would
        // be noticed.
        splitter.setOrientation(Splitter::splitHorizontal);
        QVERIFY(splitter.setProperty("Orientation", written));

        QCOMPARE(splitter.property("Orientation").toInt(), read);
        QCOMPARE(int(splitter.findChild<QWidget*>(QStringLiteral("SplitterBar"))->cursor().shape()), cursor);
    }

    void newInstanceAndEmptySavedForm()
    {
        Splitter fresh;
        QCOMPARE(fresh.Orientation(), Splitter::splitVertical);
        QCOMPARE(fresh.SplitPercent(), 50);
        QCOMPARE(fresh.SplitterWidth(), 50);
        // rgb() leaves out the alpha, so only the colour channels are compared.
        QCOMPARE(fresh.SplitterColor().rgb(), qRgb(0, 0, 0));

        Splitter loaded;
        loaded.ReadProperties(PropertyBag());
        QCOMPARE(loaded.Orientation(), Splitter::splitVertical);
        QCOMPARE(loaded.SplitPercent(), 50);
        // The width has two defaults: 50 for a new control and 80 for one loaded from a saved form
        // that has no width. writeProperties() below depends on the difference.
        QCOMPARE(loaded.SplitterWidth(), 80);
    }

    void readProperties_data()
    {
        QTest::addColumn<QVariantMap>("saved");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("barWidth");

        // A saved boolean true is read as orientation -1, the same as the number in the next row.
        QTest::newRow("all saved") << QVariantMap{{"Orientation", true}, {"SplitPercent", 30}, {"SplitterWidth", 12}}
                                   << -1 << 30 << 12;
        QTest::newRow("orientation as its value") << QVariantMap{{"Orientation", -1}} << -1 << 50 << 80;
        // Each value falls back on its own: the unreadable orientation becomes 0 and the
        // percentage 50, while the width of 30 is still taken.
        QTest::newRow("unreadable value, the others still read")
            << QVariantMap{{"Orientation", "sideways"}, {"SplitPercent", "half"}, {"SplitterWidth", 30}} << 0 << 50
            << 30;
    }
    void readProperties()
    {
        QFETCH(QVariantMap, saved);
        QFETCH(int, orientation);
        QFETCH(int, percent);
        QFETCH(int, barWidth);

        Splitter splitter;
        PropertyBag bag;
        bag.values = saved;
        splitter.ReadProperties(bag);

        QCOMPARE(int(splitter.Orientation()), orientation);
        QCOMPARE(splitter.SplitPercent(), percent);
        QCOMPARE(splitter.SplitterWidth(), barWidth);
    }

    void writeProperties()
    {
        Splitter splitter;
        PropertyBag fresh;
        splitter.WriteProperties(fresh);
        // Values equal to the loading defaults are left out. A new control's width of 50 differs
        // from the loading default of 80, so it has to be written or it would come back as 80.
        QCOMPARE(fresh.values, (QVariantMap{{"SplitterWidth", 50}}));

        splitter.setOrientation(Splitter::splitHorizontal);
        splitter.setSplitPercent(30);
        // 80 is the loading default, so this width is missing from the keys below and still comes
        // back on reload.
        splitter.setSplitterWidth(80);
        PropertyBag changed;
        splitter.WriteProperties(changed);
        // The map returns its keys in sorted order, so the list can be compared as it stands.
        QCOMPARE(changed.values.keys(), (QStringList{"Orientation", "SplitPercent"}));

        Splitter reloaded;
        reloaded.ReadProperties(changed);
        QCOMPARE(reloaded.Orientation(), Splitter::splitHorizontal);
        QCOMPARE(reloaded.SplitPercent(), 30);
        QCOMPARE(reloaded.SplitterWidth(), 80);
    }

    void drag_data()
    {
        // target is the bar's left edge while held, and settled is its left edge after the
        // release. They differ when the bar was dragged outside the control or the move was
        // ignored.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("settled");

        // Control 450 wide, bar 50: a free length of 400, the bar first at 200.
        QTest::newRow("to 50: 12.5 rounds to even") << 50 << int(Qt::LeftButton) << 12 << 50;
        QTest::newRow("to 150: 37.5 rounds to even") << 150 << int(Qt::LeftButton) << 38 << 150;
        // 333 / 400 is 83.25 percent, read as 83, while the bar stays at 333 instead of going to
        // 332.
        QTest::newRow("to 333") << 333 << int(Qt::LeftButton) << 83 << 333;
        QTest::newRow("past the start") << -300 << int(Qt::LeftButton) << 0 << 0;
        // Release limits the bar to the free length, so it comes back from 700 to 400.
        QTest::newRow("past the end") << 700 << int(Qt::LeftButton) << 100 << 400;
        QTest::newRow("right button") << 50 << int(Qt::RightButton) << 50 << 200;
        // A move counts as a drag when the left button alone is held; with the right one added the
        // bar stays at 200.
        QTest::newRow("left and right") << 50 << int(Qt::LeftButton | Qt::RightButton) << 50 << 200;
    }
    void drag()
    {
        QFETCH(int, target);
        QFETCH(int, buttons);
        QFETCH(int, percent);
        QFETCH(int, settled);

        Host host(Splitter::splitVertical, QSize(450, 300), 50, 50);
        QWidget* bar = host.bar();
        QCOMPARE(bar->x(), 200);
        const QRect firstBefore = host.one->geometry();

        sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        // The far edge follows the pointer: at bar x p the bar's left becomes 200 - (50 - p).
        sendMouse(bar, QEvent::MouseMove, QPoint(target - 200 + 50, 5), Qt::NoButton, Qt::MouseButtons(buttons));
        // For target 333 the pointer is at 183, and 200 - (50 - 183) gives 333. Rows with other
        // buttons skip this check because their bar does not move.
        if (buttons == Qt::LeftButton) {
            QCOMPARE(bar->x(), target); // the bar itself is not held back
            QCOMPARE(host.one->geometry(), firstBefore); // only the bar moves
        }
        // The result follows from where the bar stands, not from this event's position, which is
        // the same in every row.
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);

        QCOMPARE(host.splitter->SplitPercent(), percent);
        QCOMPARE(bar->x(), settled);
        QCOMPARE(host.one->geometry(), QRect(Offset, QSize(settled, 300)));
        // The second pane starts where the bar ends, so this also shows that the release laid out
        // both panes.
        QCOMPARE(host.two->x(), Offset.x() + settled + 50);
    }

    void keys_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("percent");

        const int vertical = Splitter::splitVertical;
        const int horizontal = Splitter::splitHorizontal;
        // The presses start from 50 percent; an arrow key moves by 1, or by 10 with Shift.
        QTest::newRow("right: 1%") << vertical << int(Qt::Key_Right) << 0 << 1 << 51;
        QTest::newRow("left three times") << vertical << int(Qt::Key_Left) << 0 << 3 << 47;
        QTest::newRow("shift right: 10%") << vertical << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 1 << 60;
        // Five presses reach 0 and the sixth stays there instead of going to -10.
        QTest::newRow("shift left past the start") << vertical << int(Qt::Key_Left) << int(Qt::ShiftModifier) << 6
                                                   << 0;
        // Up and Down work in this orientation too, with Down counting upwards like Right.
        QTest::newRow("down, side by side too") << vertical << int(Qt::Key_Down) << 0 << 2 << 52;
        QTest::newRow("up, one above the other") << horizontal << int(Qt::Key_Up) << 0 << 1 << 49;
        QTest::newRow("shift down past the end") << horizontal << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 7
                                                 << 100;
        QTest::newRow("home") << vertical << int(Qt::Key_Home) << 0 << 1 << 0;
        QTest::newRow("end") << horizontal << int(Qt::Key_End) << 0 << 1 << 100;
    }
    void keys()
    {
        QFETCH(int, orientation);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(int, percent);

        Host host(Splitter::splitterOrientation(orientation), QSize(450, 450), 50, 50);
        host.window.activateWindow();
        // Qt reports focus only in an active window, so without this wait the hasFocus() check
        // could fail.
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.splitter->setFocus(Qt::TabFocusReason);
        QVERIFY(host.splitter->hasFocus());
        // Made after the setup, so that what it counts comes from the key presses.
        QSignalSpy resized(host.splitter, &Splitter::Resize);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(host.splitter, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(host.splitter->SplitPercent(), percent);
        // A press at the limit still raises Resize: six presses give six signals though the last
        // changes nothing.
        QCOMPARE(resized.count(), presses);
        // The panes follow at once, as after a drag's release: a free length of 400.
        const int first = int(std::lround(400 * std::clamp(percent / 100.0, 0.001, 0.999)));
        // The limits of 0.001 and 0.999 vanish in the rounding here: 400 times each is 0.4 and
        // 399.6, giving 0 and 400. Across the split the pane keeps the full 450.
        const QSize expected = orientation == Splitter::splitVertical ? QSize(first, 450) : QSize(450, first);
        QCOMPARE(host.one->size(), expected);
    }

    void otherKeysAreLeftToTheHost()
    {
        Host host(Splitter::splitVertical, QSize(450, 300), 50, 50);
        QSignalSpy resized(host.splitter, &Splitter::Resize);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(host.splitter, &other);
        // Qt events start out accepted, so this shows that the key was explicitly ignored and
        // could be offered to the parent.
        QVERIFY(!other.isAccepted());
        QCOMPARE(resized.count(), 0);
        QCOMPARE(host.splitter->SplitPercent(), 50);
    }

    // The panes are stacked above the splitter, so a held bar would slide beneath them unless it
    // came to the front. The splitter's area spans both panes, yet it must not take their clicks.
    void heldBarComesAbovePanesThatStayClickable()
    {
        Host host(Splitter::splitVertical, QSize(450, 300), 50, 50);
        QWidget* bar = host.bar();
        sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, QPoint(-45, 5), Qt::NoButton, Qt::LeftButton); // left to 105, over Child1
        // The bar now covers 105 to 155, so 130 falls on it, where the first pane lay before the
        // drag.
        QCOMPARE(host.window.childAt(Offset + QPoint(130, 150)), bar);

        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(host.window.childAt(Offset + QPoint(130, 150)), bar);
        // After the release the first pane ends at 105 and the second starts at 155, so 50 and 400
        // hit the panes themselves.
        QCOMPARE(host.window.childAt(Offset + QPoint(50, 150)), host.one);
        QCOMPARE(host.window.childAt(Offset + QPoint(400, 150)), host.two);
    }

    void barColour_data()
    {
        // Read from the running application's palette, so the expected colour follows the style in
        // use.
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("idle");
        QTest::addColumn<QColor>("held");

        // Black acts as no colour of its own while idle: the bar shows the button face and turns
        // black when held. Other colours look the same in both states.
        QTest::newRow("0") << QColor(Qt::black) << buttonFace << QColor(Qt::black);
        QTest::newRow("button face") << buttonFace << buttonFace << buttonFace;
        QTest::newRow("red") << QColor(Qt::red) << QColor(Qt::red) << QColor(Qt::red);
    }
    void barColour()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, idle);
        QFETCH(QColor, held);

        Host host(Splitter::splitVertical, QSize(450, 300), 50, 50);
        host.splitter->setSplitterColor(colour);
        QWidget* bar = host.bar();
        QCOMPARE(barPixel(bar), idle);

        sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(barPixel(bar), held);

        // The third reading checks that the held colour goes away again, not just that it appears.
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(barPixel(bar), idle);
    }
};

// Supplies a main() with an application object, which widgets need. The include after it brings in
// the meta-object code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(SplitterTest)
#include "SplitterTest.moc"
