// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMap.h"

#include "gui/frmDigiSetup.h"

#include "config/SettingsStore.h"
#include "regions/RegionEditing.h"
#include "shell/SettingsEditing.h"
#include "support/Fakes.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Checks the region editor against small made-up maps by reading back the pixels it paints, the
// regions it stores and the questions it asks. Fixture writes a map definition and a plain picture
// into temporary folders and opens the window over them, so that a pixel stands for a known
// latitude and longitude. Mouse drags and key clicks then play the user, while recorded messages
// take the place of dialogs and give the answer a test has chosen. Regions or stations that a case
// needs are put into the context before the window opens. The last two tests reach the editor
// through the setup dialog instead.
const QColor Land(200, 200, 200);
const QRgb Red = qRgb(255, 0, 0);
const char* const Question = "Are you sure you wish to create this region.";

// 52N 1W to 51N 1E, one minute to a pixel: pixel (40, 30) is 51.30.00N 0.20.00W.
const std::string Corners = "52.00.00N,001.00.00W\n51.00.00N,001.00.00E\n";

// Creates the parent folder first, which is what brings Maps into being. A failed QVERIFY returns
// from this helper only: the test is marked as failed, but its body keeps running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A UI-View32 folder with a map, a store naming it, and the editor over them.
struct Fixture {
    // Member order matters: the store needs the folder's path, the settings need the context and
    // the store, and the window, declared after them, is destroyed before them.
    ContextFixture context;
    RecordingMessages messages;
    QTemporaryDir storeDir, programDir;
    SettingsStore store{storeDir.path()};
    SettingsEditing settings{context.ctx, store};
    std::unique_ptr<frmMap> window;
    QWidget* picInner = nullptr;
    QLabel* panel = nullptr;

    // The defaults give a picture of 120 by 60 pixels over two degrees by one, which is a minute
    // to a pixel. With installed false no ini file is written, so the map is on disk but the store
    // has no folder to find it in.
    explicit Fixture(const std::string& definition = Corners + "Fixture\n", QSize picture = {120, 60},
                     bool installed = true, const QString& pictureName = "Fixture.bmp")
    {
        if (installed)
            writeFile(QDir(storeDir.path()).filePath("Peak Systems.ini"),
                      "[UI-View32]\nProgram Folder=" + programDir.path().toUtf8() + "\n");
        writeFile(QDir(programDir.path()).filePath("Maps/uk5.inf"), QByteArray::fromStdString(definition));
        // The folder for this save exists only because the definition was written first. BMP and
        // PNG keep colours exactly, so a grabbed pixel can be compared with Land by value.
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Land);
        image.save(QDir(programDir.path()).filePath("Maps/" + pictureName));
    }

    Context& ctx() { return context.ctx; }

    void open()
    {
        window = std::make_unique<frmMap>(settings, store, ctx().errorLog, messages);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        picInner = window->findChild<QWidget*>("picInner");
        panel = window->findChild<QLabel*>("Panel1");
        QVERIFY(picInner && panel);
    }

    // Points are in picInner's own pixels. The stop at the halfway point makes the editor track an
    // intermediate rectangle, so an outline it failed to clear could show up in the picture. With
    // equal points this amounts to a click.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(picInner, Qt::LeftButton, {}, from);
        QTest::mouseMove(picInner, (from + to) / 2);
        QTest::mouseMove(picInner, to);
        QTest::mouseRelease(picInner, Qt::LeftButton, {}, to);
    }

    QImage picture() const { return picInner->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Pixels that are neither land nor red: left-over outlines.
int strayPixels(const QImage& image)
{
    int stray = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            stray += image.pixel(x, y) != Land.rgb() && image.pixel(x, y) != Red;
    return stray;
}

void expectRegion(const RegionRecord& r, const char* startX, const char* startY, const char* endX, const char* endY)
{
    QCOMPARE(r.RegionStartX, std::string(startX));
    QCOMPARE(r.RegionStartY, std::string(startY));
    QCOMPARE(r.RegionEndX, std::string(endX));
    QCOMPARE(r.RegionEndY, std::string(endY));
    QVERIFY(!r.RegiondEnabled);
}

// The outline of the rectangle from pixel (40, 30) to (65, 40), whichever way it was dragged.
void expectRectangleDrawn(const QImage& image)
{
    // The first four samples lie on the top, bottom, left and right edges; the next two show that
    // the inside is not filled and that nothing is drawn above.
    QCOMPARE(image.pixel(52, 30), Red);
    QCOMPARE(image.pixel(52, 40), Red);
    QCOMPARE(image.pixel(40, 35), Red);
    QCOMPARE(image.pixel(65, 35), Red);
    QCOMPARE(image.pixel(52, 35), Land.rgb());
    QCOMPARE(image.pixel(52, 20), Land.rgb());
    QCOMPARE(strayPixels(image), 0);
}

int redInside(const QImage& image, QRect area)
{
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            red += image.pixel(x, y) == Red;
    return red;
}

} // namespace

// Each test builds its own Fixture, so folders, regions and recorded messages are not shared. On
// the default map, x - 60 is minutes east of Greenwich and y is minutes south of 52N.
class frmMapTest : public QObject {
    Q_OBJECT

private slots:
    void opensOverTheMap()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.window->windowTitle(), QString("Setup Regions"));
        QCOMPARE(f.picInner->size(), QSize(120, 60));
        QCOMPARE(f.panel->text(), QString());
        QCOMPARE(strayPixels(f.picture()), 0);
    }

    void opensAtTheMapsOwnSizeAsFarAsTheScreenAllows_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("smaller than the screen") << QSize(400, 300);
        QTest::newRow("larger than the screen") << QSize(4000, 3000);
    }

    void opensAtTheMapsOwnSizeAsFarAsTheScreenAllows()
    {
        QFETCH(QSize, picture);
        Fixture f(Corners + "Fixture\n", picture);
        f.open();
        const QSize shown = f.window->findChild<QWidget*>("picOuter")->size();
        const QRect screen = f.window->screen()->availableGeometry();
        QCOMPARE(shown, picture.boundedTo(shown));
        // A view short of the full picture is accepted only when the window already nearly fills
        // the screen in one direction; 16 and 48 are the slack allowed.
        QVERIFY(shown == picture || f.window->width() >= screen.width() - 16 ||
                f.window->height() >= screen.height() - 48);
        QVERIFY(f.window->width() <= screen.width() && f.window->height() <= screen.height());
    }

    // This station and a digipeater with a position, each a dot with its callsign beside.
    void drawsTheStationsWhosePositionsAreKnown()
    {
        Fixture f;
        f.ctx().settings.Callsign = "QQ1AB";
        f.ctx().settings.Latitude = "51.30.00N";
        f.ctx().settings.Longitude = "000.20.00W";
        // Digipeater positions use a different notation from the station's: 5140.00N is 51 degrees
        // 40 minutes, so y is 20, and 00010.00E is 10 minutes past the meridian, so x is 60 + 10 =
        // 70. The next entry has empty coordinates and so no place on the map.
        f.ctx().digiFrom[0] = {"QQ2CD", true, 3, "5140.00N", "00010.00E", "", ""};
        f.ctx().digiFrom[1] = {"QQ3EF", true, 3, "", "", "", ""};
        f.open();
        const QImage image = f.picture();
        QCOMPARE(image.pixel(40, 30), qRgb(0, 0, 200));
        QCOMPARE(image.pixel(70, 20), qRgb(0, 110, 0));
        QVERIFY(redInside(image, image.rect()) == 0);
        int label = 0; // the callsign's letters beside the digipeater's dot
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                label += image.pixel(x, y) == qRgb(0, 110, 0) && std::hypot(x - 70, y - 20) > 6;
        QVERIFY(label > 10);
    }

    // The label goes where it hides the least of the map: right, else left, above, below.
    void labelGoesWhereTheMapIsClear_data()
    {
        QTest::addColumn<QRect>("ink"); // drawn on a white picture of 200 by 100
        QTest::addColumn<QPointF>("dot");
        QTest::addColumn<QPointF>("placed"); // the label's top-left
        // The label is 40 by 10 and keeps 5 pixels from the dot. To the right it starts at x = 100
        // + 5, to the left at 100 - 5 - 40 = 55, and in both cases it is centred on y = 50.
        QTest::newRow("clear: right") << QRect() << QPointF(100, 50) << QPointF(105, 45);
        QTest::newRow("a name on the right: left") << QRect(105, 40, 60, 20) << QPointF(100, 50) << QPointF(55, 45);
        // The ink covers rows 40 to 59. Labels at the sides span rows 45 to 54 and would lie
        // wholly on it, while above (35 to 44) and below (55 to 64) each overlap it by five rows;
        // the tie goes to above.
        QTest::newRow("names both sides: above") << QRect(40, 40, 130, 20) << QPointF(100, 50) << QPointF(80, 35);
        QTest::newRow("only below clear: below") << QRect(40, 20, 130, 40) << QPointF(100, 50) << QPointF(80, 55);
        QTest::newRow("at the right edge: left") << QRect() << QPointF(190, 50) << QPointF(145, 45);
    }

    void labelGoesWhereTheMapIsClear()
    {
        QFETCH(QRect, ink);
        QFETCH(QPointF, dot);
        QFETCH(QPointF, placed);
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A default QRect is invalid and stands for no ink. The painter is a temporary, so
        // painting has ended before labelPlace reads the picture.
        if (ink.isValid())
            QPainter(&picture).fillRect(ink, Qt::black);
        QCOMPARE(labelPlace(picture, dot, QSizeF(40, 10), 5), QRectF(placed, QSizeF(40, 10)));
    }

    // Arrows move the centre mark, the view following it past its edge; the first Enter sets a
    // corner at the mark and the second the other one.
    void regionMarkedFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("two corners") << false;
        QTest::newRow("escape drops the first") << true;
    }

    void regionMarkedFromTheKeyboard()
    {
        QFETCH(bool, escape);
        Fixture f(Corners + "Fixture\n", QSize(2400, 1200)); // 20 pixels to a minute
        f.open();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QVERIFY(f.picInner->hasFocus());
        auto* outer = f.window->findChild<QWidget*>("picOuter");
        // The middle of the visible part in picture pixels, which is where the mark starts. It has
        // to be read before the arrow keys scroll the view.
        const auto centre = [&] { return f.picInner->mapFrom(outer, QPoint(outer->width() / 2, outer->height() / 2)); };
        // Converts a pixel to minutes east and north: the left edge is -60 (1W), the top is 52 *
        // 60 = 3120, and 20 pixels make a minute.
        const auto minutes = [](QPoint pixel) { return QPointF(-60 + pixel.x() / 20.0, 3120 - pixel.y() / 20.0); };

        auto* across = f.window->findChild<QScrollBar*>("HScroll1");
        QVERIFY(across && across->maximum() > 0);
        const QPoint first = centre();
        QTest::keyClick(f.picInner, Qt::Key_Return);
        // The mark starts half a view from the edge and these steps carry it more than a whole
        // view, so the picture must scroll to keep it visible.
        const int right = outer->width() / frmMap::MarkStep + 3; // past the view's right edge
        for (int i = 0; i < right; ++i)
            QTest::keyClick(f.picInner, Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f.picInner, Qt::Key_Down);
        QVERIFY(across->value() > 0);
        const QPoint second = first + QPoint(right, 3) * frmMap::MarkStep;
        if (escape) {
            QTest::keyClick(f.picInner, Qt::Key_Escape);
            QVERIFY(f.window->isVisible());
            // Had Escape left the first corner in place, this key would have completed a rectangle
            // and raised the question.
            QTest::keyClick(f.picInner, Qt::Key_Return); // a first corner again, here
            QTest::keyClick(f.picInner, Qt::Key_Return); // without area: a click, no region
            QVERIFY(f.messages.asked.empty());
            QVERIFY(regionRows(f.ctx().regions).empty());
            QTest::keyClick(f.picInner, Qt::Key_Escape);
            QVERIFY(!f.window->isVisible());
            return;
        }
        QTest::keyClick(f.picInner, Qt::Key_Enter);
        QCOMPARE(f.messages.asked.size(), size_t(1));
        QCOMPARE(f.messages.asked[0].text, std::string(Question));
        RegionTable expected{};
        const QPointF from = minutes(first), to = minutes(second);
        // The first corner is rounded to whole minutes before the expected region is built, while
        // the second is passed on unrounded.
        QVERIFY(addRegion(expected, wholeMinutes(from.x()), wholeMinutes(from.y()), to.x(), to.y()));
        QCOMPARE(regionRows(f.ctx().regions), regionRows(expected));
    }

    void dragAnsweredYesStoresAndDraws()
    {
        Fixture f;
        // Takes the first slot, so the new region has to land in the second. It maps to pixels (0,
        // 0) to (1, 1), clear of the ones sampled below.
        f.ctx().regions[0] = {"52.00.00N", "1.00.00W", "51.59.00N", "0.59.00W", false};
        f.open();
        f.drag({40, 30}, {65, 40});
        QCOMPARE(f.messages.asked.size(), size_t(1));
        QCOMPARE(f.messages.asked[0].title, std::string("Copy Map"));
        QCOMPARE(f.messages.asked[0].text, std::string(Question));
        expectRegion(f.ctx().regions[1], "51.30.00N", "0.20.00W", "51.20.00N", "0.05.00E");
        QVERIFY(f.ctx().regions[2].RegionStartX.empty());
        const QImage image = f.picture();
        expectRectangleDrawn(image);
        QCOMPARE(image.pixel(41, 32), Red); // the mark at the start corner
        QCOMPARE(image.pixel(63, 38), Land.rgb());
    }

    void dragAnsweredNoStoresNothing()
    {
        Fixture f;
        f.messages.answer = false;
        f.open();
        f.drag({40, 30}, {65, 40});
        QCOMPARE(f.messages.asked.size(), size_t(1));
        QVERIFY(f.ctx().regions[0].RegionStartX.empty());
        QCOMPARE(strayPixels(f.picture()), 0); // the outline is gone
    }

    void dragFromSouthEastKeepsItsCorners()
    {
        Fixture f;
        f.open();
        // Corners are stored in the order dragged, not sorted into north-west and south-east. The
        // mark follows the start: it is sampled one right and two down of (65, 40), as it was of
        // (40, 30) in the opposite drag.
        f.drag({65, 40}, {40, 30});
        expectRegion(f.ctx().regions[0], "51.20.00N", "0.05.00E", "51.30.00N", "0.20.00W");
        const QImage image = f.picture();
        expectRectangleDrawn(image);
        QCOMPARE(image.pixel(66, 42), Red); // the mark at the start corner
    }

    // A click picks the region under it; Delete, answered Yes, removes it and closes the gap.
    void deleteRemovesTheClickedRegion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << true << 1;
        QTest::newRow("no") << false << 2;
    }

    void deleteRemovesTheClickedRegion()
    {
        QFETCH(bool, answer);
        QFETCH(int, left);
        Fixture f;
        f.ctx().regions[0] = {"51.30.00N", "0.20.00W", "51.20.00N", "0.05.00E", false};
        // Spans pixels (10, 10) to (20, 20), so the click at (15, 15) falls inside it and outside
        // the other region.
        f.ctx().regions[1] = {"51.50.00N", "0.50.00W", "51.40.00N", "0.40.00W", false};
        f.open();
        QTest::keyClick(f.window.get(), Qt::Key_Delete);
        QVERIFY(f.messages.asked.empty()); // nothing picked yet

        f.drag({15, 15}, {15, 15});
        QVERIFY(redInside(f.picture(), {13, 13, 6, 6}) > 0); // the picked region is hatched
        QCOMPARE(redInside(f.picture(), {45, 33, 15, 5}), 0);
        f.messages.answer = answer;
        QTest::keyClick(f.window.get(), Qt::Key_Delete);
        QCOMPARE(f.messages.asked.size(), size_t(1));
        QCOMPARE(f.messages.asked[0].text, std::string("Are you sure you wish to delete this region."));
        QCOMPARE(static_cast<int>(storedRegions(f.ctx().regions).size()), left);
        QCOMPARE(f.ctx().regions[0].RegionStartX, std::string("51.30.00N"));
        if (answer)
            QCOMPARE(f.picture().pixel(10, 15), Land.rgb()); // no longer drawn
    }

    void selectionWithoutAreaAsksNothing_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::newRow("click") << QPoint(40, 30);
        QTest::newRow("same longitude") << QPoint(40, 50);
        QTest::newRow("same latitude") << QPoint(90, 30);
    }

    void selectionWithoutAreaAsksNothing()
    {
        QFETCH(QPoint, release);
        Fixture f;
        f.open();
        f.drag({40, 30}, release);
        QVERIFY(f.messages.asked.empty());
        QVERIFY(f.ctx().regions[0].RegionStartX.empty());
    }

    void releaseWithoutPressIsIgnored()
    {
        Fixture f;
        f.open();
        // This click leaves an anchor at (40, 30). If the lone release below were measured from
        // it, the two would make a rectangle with area and raise the question.
        f.drag({40, 30}, {40, 30});
        QTest::mouseRelease(f.picInner, Qt::LeftButton, {}, {65, 40});
        QVERIFY(f.messages.asked.empty());
    }

    void fullTableStoresNothing()
    {
        Fixture f;
        // The table is full before the drag, yet the question is still asked; a Yes then changes
        // nothing and shows no message.
        for (RegionRecord& r : f.ctx().regions)
            r = {"51.50.00N", "0.50.00W", "51.40.00N", "0.40.00W", false};
        f.open();
        f.drag({40, 30}, {65, 40});
        QCOMPARE(f.messages.asked.size(), size_t(1));
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.ctx().regions[100].RegionStartX, std::string("51.50.00N"));
        QCOMPARE(f.picture().pixel(52, 30), Land.rgb());
    }

    // Shown, and read out by a screen reader as it changes, with the panel's role beside it.
    void statusPanelShowsPointerThenAnchor()
    {
        Fixture f;
        f.open();
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(f.panel);
        QVERIFY(reader);
        QCOMPARE(reader->text(QAccessible::Description), QString("Position"));
        QTest::mouseMove(f.picInner, {65, 40});
        QCOMPARE(f.panel->text(), QString("51.20.00N 0.05.00E"));
        QCOMPARE(reader->text(QAccessible::Name), f.panel->text());
        // A click leaves its point as the anchor, and later moves show anchor and pointer as a
        // pair, even with no button down.
        f.drag({40, 30}, {40, 30});
        QTest::mouseMove(f.picInner, {90, 50});
        QCOMPARE(f.panel->text(), QString("(51.30.00N 0.20.00W)-(51.10.00N 0.30.00E)"));
        QCOMPARE(reader->text(QAccessible::Name), f.panel->text());
    }

    void noUsableMap_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QByteArray>("definition");
        QTest::newRow("no UI-View32 folder") << false << QByteArray::fromStdString(Corners + "Fixture\n");
        // The blank line at the top pushes the corners down by one, so the first line no longer
        // holds a corner.
        QTest::newRow("failing definition") << true << QByteArray::fromStdString("\n" + Corners + "Fixture\n");
        QTest::newRow("equal latitudes")
            << true << QByteArray("52.00.00N,001.00.00W\n52.00.00N,001.00.00E\nFixture\n");
        QTest::newRow("equal longitudes")
            << true << QByteArray("52.00.00N,001.00.00W\n51.00.00N,001.00.00W\nFixture\n");
        // The path leads back to a picture that does exist, so it is refused for its form and not
        // for a missing file.
        QTest::newRow("picture outside Maps") << true << QByteArray::fromStdString(Corners + "../Maps/Fixture\n");
        QTest::newRow("no picture") << true << QByteArray::fromStdString(Corners + "Missing\n");
        QTest::newRow("no definition") << true << QByteArray();
    }

    void noUsableMap()
    {
        QFETCH(bool, installed);
        QFETCH(QByteArray, definition);
        Fixture f(definition.toStdString(), {120, 60}, installed);
        if (definition.isEmpty())
            QFile::remove(QDir(f.programDir.path()).filePath("Maps/uk5.inf"));
        // Opening without a map has to cope with a stored region. It also makes slot 1 the next
        // free one, where a wrongly stored drag would show.
        f.ctx().regions[0] = {"51.30.00N", "0.20.00W", "51.20.00N", "0.05.00E", false};
        f.open();
        QCOMPARE(f.panel->text(), QString("No map available"));
        QVERIFY(f.picInner->size().isEmpty());
        f.drag({0, 0}, {5, 5});
        QVERIFY(f.messages.asked.empty());
        QCOMPARE(f.panel->text(), QString("No map available"));
        QVERIFY(f.ctx().regions[1].RegionStartX.empty());
    }

    void scrollBarsFollowThePicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("smaller than the window") << QSize(120, 60);
        QTest::newRow("past 32767 units") << QSize(3000, 3000);
    }

    void scrollBarsFollowThePicture()
    {
        QFETCH(QSize, picture);
        Fixture f(Corners + "Fixture.png\n", picture, true, "Fixture.png");
        f.open();
        auto* h = f.window->findChild<QScrollBar*>("HScroll1");
        auto* v = f.window->findChild<QScrollBar*>("VScroll1");
        const QWidget* outer = f.window->findChild<QWidget*>("picOuter");
        const QPoint hidden(picture.width() - outer->width(), picture.height() - outer->height());
        const bool scrolls = hidden.x() > 0;
        QCOMPARE(h->isEnabled(), scrolls);
        QCOMPARE(v->isEnabled(), hidden.y() > 0);
        if (!scrolls) {
            QCOMPARE(h->maximum(), 0);
            QCOMPARE(v->maximum(), 0);
            return;
        }
        // The bar counts 1440 units to an inch. At 96 dots per inch that is 15 to a pixel, so 2185
        // hidden pixels already give 32775, past 32767.
        QCOMPARE(h->maximum(), qRound(hidden.x() * 1440.0 / f.window->logicalDpiX()));
        QVERIFY(h->maximum() > 32767);
        h->setValue(h->maximum());
        v->setValue(v->maximum());
        // At both maxima the picture's bottom-right corner must meet the view's exactly, with no
        // pixel lost in converting units.
        QCOMPARE(f.picInner->pos(), -hidden);
        // A drag on the scrolled picture is in the picture's own pixels.
        f.drag(hidden + QPoint(20, 20), hidden + QPoint(120, 120));
        QCOMPARE(f.messages.asked.size(), size_t(1));
    }

    void setupMapButtonOpensTheEditorModally()
    {
        Fixture f;
        frmDigiSetup setup(f.settings, f.store, f.ctx().errorLog, f.messages);
        setup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&setup));
        QString title;
        bool modal = false;
        // Armed before the click, because the modal editor holds up the click until it is closed.
        // The lambda runs in the editor's event loop, notes what it finds and closes the editor;
        // otherwise the test would not get past the click.
        QTimer::singleShot(0, &setup, [&] {
            if (auto* editor = setup.findChild<frmMap*>()) {
                title = editor->windowTitle();
                modal = editor->isModal();
                editor->reject();
            }
        });
        setup.findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(4); // Region
        QTest::mouseClick(setup.findChild<QPushButton*>("cmdMapEdit"), Qt::LeftButton);
        QCOMPARE(title, QString("Setup Regions"));
        QVERIFY(modal);
    }

    void setupRegionListFollowsARegionAddedInTheEditor()
    {
        Fixture f;
        f.ctx().regions[0] = {"52.00.00N", "1.00.00W", "51.59.00N", "0.59.00W", false};
        frmDigiSetup setup(f.settings, f.store, f.ctx().errorLog, f.messages);
        setup.show();
        auto* regions = setup.findChild<QListWidget*>("lstRegions");
        QCOMPARE(regions->count(), 1);
        // Starts at -1 so that a lambda that never ran is not mistaken for an empty list.
        int rowsWhileOpen = -1;
        QTimer::singleShot(0, &setup, [&] {
            if (auto* editor = setup.findChild<frmMap*>()) {
                QVERIFY(QTest::qWaitForWindowExposed(editor));
                // Lends the editor's picture to the fixture so that drag can be used, though open
                // is not called here.
                f.picInner = editor->findChild<QWidget*>("picInner");
                f.drag({40, 30}, {65, 40});
                // Counted before the editor closes: the list has to follow the addition at once,
                // not on return from the editor.
                rowsWhileOpen = regions->count();
                editor->reject();
            }
        });
        setup.findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(4); // Region
        QTest::mouseClick(setup.findChild<QPushButton*>("cmdMapEdit"), Qt::LeftButton);
        QCOMPARE(rowsWhileOpen, 2);
        QCOMPARE(regions->item(1)->text(), QString::fromStdString(regionRows(f.ctx().regions)[1]));
    }
};

QTEST_MAIN(frmMapTest)
#include "frmMapTest.moc"
