// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMap.h"

#include "base/UserMessages.h"
#include "gui/Metrics.h"
#include "network/Coordinates.h"
#include "regions/RegionEditing.h"
#include "shell/SettingsEditing.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrin {

// The map picture: keeps what is drawn on it until it is redrawn.
class MapPicture final : public QWidget {
public:
    using QWidget::QWidget;
    // Holds the map copy with regions, stations and any selection outline painted in. Scrolling or
    // uncovering the widget only copies from it, so nothing has to be computed again.
    QImage canvas;
    QPoint centre; // where the keys mark a corner
    bool centreShown = false; // from a key on until the mouse is used

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // The same rectangle serves as source and target, which holds because frmMap::LoadMap
        // gives the widget exactly the size of the map. The centre mark is painted on the widget
        // and not into the canvas, so moving it leaves no trace.
        painter.drawImage(event->rect(), canvas, event->rect());
        if (!centreShown)
            return;
        // Light under dark, so that the mark shows on land, sea and lines alike.
        for (const QPen& pen : {QPen(Qt::white, 5), QPen(Qt::black, 2)}) {
            painter.setPen(pen);
            painter.drawLine(centre - QPoint(CentreMarkReach, 0), centre + QPoint(CentreMarkReach, 0));
            painter.drawLine(centre - QPoint(0, CentreMarkReach), centre + QPoint(0, CentreMarkReach));
        }
    }

private:
    static constexpr int CentreMarkReach = 8;
};

namespace {

constexpr int StartMarkTwips = 24;
const QColor RegionColour(255, 0, 0);
const QColor OwnStationColour(0, 0, 200);
const QColor DigiColour(0, 110, 0);
constexpr int StationDotRadius = 4;

} // namespace

// Builds the window by hand, without a layout: layOut places the children. The pointers are
// created in the initialiser list because the picture needs picOuter as its parent and the panel
// needs the status bar.
frmMap::frmMap(SettingsEditing& settings, SettingsStore& store, FailureHandler& failures, UserMessages& messages,
               QWidget* parent)
    : QDialog(parent), settings(settings), store(store), failures(failures), messages(messages), menuBar(new QMenuBar(this)),
      picOuter(new QWidget(this)), picInner(new MapPicture(picOuter)), VScroll1(new QScrollBar(Qt::Vertical, this)),
      HScroll1(new QScrollBar(Qt::Horizontal, this)), StatusBar1(new QStatusBar(this)), panel1(new QLabel(StatusBar1))
{
    setWindowTitle(QStringLiteral("Setup Regions"));
    setObjectName(QStringLiteral("frmMap"));
    menuBar->setObjectName(QStringLiteral("menuBar"));
    picOuter->setObjectName(QStringLiteral("picOuter"));
    picInner->setObjectName(QStringLiteral("picInner"));
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    panel1->setObjectName(QStringLiteral("Panel1"));
    picOuter->setAccessibleName(QStringLiteral("Map"));
    picInner->setAccessibleName(QStringLiteral("Map picture"));
    VScroll1->setAccessibleName(QStringLiteral("Scroll the map up and down"));
    HScroll1->setAccessibleName(QStringLiteral("Scroll the map left and right"));
    panel1->setAccessibleDescription(QStringLiteral("Position")); // its name is the position shown

    QMenu* mnuMap = menuBar->addMenu(QStringLiteral("&Map"));
    mnuMap->setObjectName(QStringLiteral("mnuMap"));
    mnuMap->addAction(QStringLiteral("&Select Map..."))->setObjectName(QStringLiteral("mnuSelectMap"));
    mnuMap->addSeparator();
    QAction* mnuRefresh = mnuMap->addAction(QStringLiteral("&Refresh"));
    mnuRefresh->setObjectName(QStringLiteral("mnuRefresh"));
    mnuMap->addSeparator();
    QAction* mnuExit = mnuMap->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuRefresh, &QAction::triggered, this, &frmMap::DrawRegions);
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);

    StatusBar1->addWidget(panel1, 1);
    // Moves arrive with no button held too, so the panel can show the position under the pointer.
    picInner->setMouseTracking(true);
    // MapPicture handles no input itself: its keys and mouse events go through
    // frmMap::eventFilter, where positions are already in picture pixels.
    picInner->installEventFilter(this);
    picInner->setFocusPolicy(Qt::StrongFocus); // the arrows scroll it, Enter marks the corners
    // The map takes the keys for the bars, so the keys never stop at a bar.
    VScroll1->setFocusPolicy(Qt::NoFocus);
    HScroll1->setFocusPolicy(Qt::NoFocus);
    // A bar's value is in twips. Each change first moves the picture and then recomputes the
    // centre mark, because followCentre reads the picture's new position.
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] {
        picScroll.MoveV(*VScroll1, *picInner);
        followCentre();
    });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] {
        picScroll.MoveH(*HScroll1, *picInner);
        followCentre();
    });

    // This size remains when no map is found, since fitToMap then returns without resizing.
    resize(twipsToPixels(this, 7440, 5205));

    // Adding or deleting a region therefore needs no redraw of its own: the announcement brings
    // it.
    connect(&settings, &SettingsEditing::regionsChanged, this, &frmMap::DrawRegions);
    // The map must be loaded before fitToMap, which takes the window size from it, and the window
    // must have that size before it is centred.
    LoadMap("uk5.inf");
    fitToMap();
    centerOnScreen(*this);
    picInner->setFocus();
}

void frmMap::fitToMap()
{
    if (map.isNull())
        return;
    const QSize around(VScroll1->sizeHint().width(), menuBar->sizeHint().height() + HScroll1->sizeHint().height() +
                                                          StatusBar1->sizeHint().height());
    // A widget may have no screen of its own yet, hence the primary one. With 1920 x 1040 pixels
    // available the window gets at most 1904 x 992; with no screen at all it takes the full size
    // of the map and the bars.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // Room for the window manager's frame, which is not known before the window is shown.
    const QSize room = shown ? shown->availableGeometry().size() - QSize(16, 48) : map.size() + around;
    resize((map.size() + around).boundedTo(room));
}

// Puts the key mark on the picture pixel in the middle of the view, after the bars or the layout
// have changed. A picture smaller than the view is clamped to: with 600 pixels of view and a
// picture 200 wide at its left edge, the middle 300 becomes 199. The inner std::max keeps the
// clamp range valid for an empty picture.
void frmMap::followCentre()
{
    // While moveMark scrolls the view, the mark is set by moveMark itself. Recentring here would
    // throw it back to the middle at each scroll.
    if (markLeads)
        return;
    const QPoint middle(picOuter->width() / 2, picOuter->height() / 2);
    const QRect picture(QPoint(0, 0), picInner->size());
    const QPoint at = picInner->mapFrom(picOuter, middle);
    picInner->centre = QPoint(std::clamp(at.x(), 0, std::max(0, picture.width() - 1)),
                              std::clamp(at.y(), 0, std::max(0, picture.height() - 1)));
    if (keyCorner)
        picInner_MouseMove(picInner->centre, true); // the outline follows, as a drag's does
    picInner->update();
}

// Returns true when the key was used up. The event filter calls it when the picture has the focus,
// keyPressEvent when the key reaches the dialog; false leaves the key to the dialog's own
// handling.
bool frmMap::mapKey(const QKeyEvent& key)
{
    // The page keys go through the bar, whose valueChanged handler moves the picture and sets the
    // mark back to the middle of the view.
    const auto scroll = [this](QScrollBar* bar, QAbstractSlider::SliderAction action) {
        picInner->centreShown = true;
        bar->triggerAction(action);
        picInner->update();
        return true;
    };
    switch (key.key()) {
    case Qt::Key_Left:
        return moveMark({-MarkStep, 0});
    case Qt::Key_Right:
        return moveMark({MarkStep, 0});
    case Qt::Key_Up:
        return moveMark({0, -MarkStep});
    case Qt::Key_Down:
        return moveMark({0, MarkStep});
    case Qt::Key_PageUp:
        return scroll(VScroll1, QAbstractSlider::SliderPageStepSub);
    case Qt::Key_PageDown:
        return scroll(VScroll1, QAbstractSlider::SliderPageStepAdd);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        picInner->centreShown = true;
        // The first Enter is a press at the centre mark, the second the release.
        if (!keyCorner) {
            picInner_MouseDown(picInner->centre);
            // Taken from pressed instead of set to true: without a map picInner_MouseDown returns
            // early, and no corner is begun.
            keyCorner = pressed;
        } else {
            // Cleared before the release, which may ask a question, so that a layout or scroll
            // during it is not taken for a further move of the corner.
            keyCorner = false;
            picInner_MouseUp(picInner->centre);
        }
        return true;
    case Qt::Key_Escape:
        if (!keyCorner)
            return false; // the dialog's own: it closes
        // Gives up the selection begun with Enter. The outline is inverted a second time to remove
        // it, but only if it is still on the canvas, as a redraw may already have wiped it.
        keyCorner = false;
        pressed = false;
        if (outlineShown)
            invertSelection();
        return true;
    default:
        return false;
    }
}

// Moves the key mark within the picture and scrolls just far enough to keep it in view. An open
// key selection is stretched to the new place.
bool frmMap::moveMark(QPoint by)
{
    picInner->centreShown = true;
    const QPoint at(std::clamp(picInner->centre.x() + by.x(), 0, std::max(0, picInner->width() - 1)),
                    std::clamp(picInner->centre.y() + by.y(), 0, std::max(0, picInner->height() - 1)));
    // A map that fits the window does not scroll: the mark moves, and the view after it
    // by what the mark overshoots.
    const QRect view(picInner->mapFrom(picOuter, QPoint(0, 0)), picOuter->size());
    {
        // setValue runs the valueChanged handlers before it returns, so followCentre is held off
        // for exactly this block.
        const QScopedValueRollback<bool> leading(markLeads, true);
        // The overshoot is measured in pixels and the bar counts twips. If the view ends at pixel
        // 399 and the mark goes to 405, the bar moves by 6 pixels, which is 90 twips at 96 dpi.
        if (at.x() < view.left() || at.x() > view.right())
            HScroll1->setValue(HScroll1->value() +
                               pixelsToTwipsX(this, at.x() < view.left() ? at.x() - view.left() : at.x() - view.right()));
        if (at.y() < view.top() || at.y() > view.bottom())
            VScroll1->setValue(VScroll1->value() +
                               pixelsToTwipsY(this, at.y() < view.top() ? at.y() - view.top() : at.y() - view.bottom()));
    }
    picInner->centre = at;
    if (keyCorner)
        picInner_MouseMove(at, true); // the outline follows, as a drag's does
    picInner->update();
    return true;
}

frmMap::~frmMap() = default;

// Keeps map and frame in step: both are emptied first, and the picture is kept only if its
// definition gives a frame. A failed load thus leaves an empty picture, and the mouse handlers,
// which test frame, do nothing.
void frmMap::LoadMap(const std::string& strFile)
{
    map = QImage();
    frame.reset();
    if (const auto files = findMap(failures, store, strFile)) {
        const QImage picture(files->picture);
        frame = MapFrame::of(files->definition, picture.width(), picture.height());
        if (frame)
            map = picture.convertToFormat(QImage::Format_RGB32);
    }
    // The picture widget must have its new size before layOut, which works out the scroll ranges
    // from it.
    picInner->resize(map.size());
    panel1->setText(frame ? QString() : QStringLiteral("No map available"));
    layOut();
    DrawRegions();
    followCentre();
}

// Paints everything anew from the untouched map: first the regions, then the stations, whose
// labels look at what is already on the canvas.
void frmMap::DrawRegions()
{
    picInner->canvas = map.copy();
    // The fresh copy has no selection outline. Were the flag left set, the next move of a drag
    // would draw the old outline where it meant to remove it.
    outlineShown = false;
    if (frame) {
        QPainter painter(&picInner->canvas);
        painter.setPen(QPen(RegionColour, drawWidth));
        painter.setBrush(RegionColour);
        const QSizeF mark(StartMarkTwips * logicalDpiX() / TwipsPerInch, StartMarkTwips * logicalDpiY() / TwipsPerInch);
        int n = 0;
        for (const RegionCorners& c : storedRegions(settings.regions())) {
            // The first corner gets the small filled mark. The two corners may lie in any order,
            // so the rectangle is normalized before it is drawn.
            const QPointF start = frame->pixel({c.x1, c.y1});
            const QPointF end = frame->pixel({c.x2, c.y2});
            // Regions are counted from 1 in stored order, so a selectedRegion of 0 matches none.
            // The picked one is hatched.
            painter.setBrush(++n == selectedRegion ? QBrush(RegionColour, Qt::BDiagPattern) : QBrush(Qt::NoBrush));
            painter.drawRect(QRectF(start, end).normalized());
            painter.setBrush(RegionColour);
            painter.drawRect(QRectF(start, mark));
        }
        drawStations(painter);
    }
    picInner->update();
}

// Tries the label to the right of the dot, then left, above and below, and returns the place that
// hides least. The comparison is strict, so the earlier place wins a tie.
QRectF labelPlace(const QImage& picture, QPointF dot, QSizeF label, double gap)
{
    const double w = label.width(), h = label.height();
    const QRectF candidates[] = {
        {dot.x() + gap, dot.y() - h / 2, w, h},
        {dot.x() - gap - w, dot.y() - h / 2, w, h},
        {dot.x() - w / 2, dot.y() - gap - h, w, h},
        {dot.x() - w / 2, dot.y() + gap, w, h},
    };
    const QRectF* best = &candidates[0];
    qint64 leastCovered = std::numeric_limits<qint64>::max();
    for (const QRectF& candidate : candidates) {
        const QRect area = candidate.toAlignedRect();
        // Pixels outside the picture are charged one each. A label area of 40 x 12 with 30 columns
        // on the picture starts at 480 - 360 = 120.
        const QRect on = area & picture.rect();
        // Off the picture a label is not seen at all: that counts as covering.
        qint64 covered = qint64(area.width()) * area.height() - qint64(on.width()) * on.height();
        // Each dark pixel under the label adds one more, a grey value below 160 counting as dark.
        for (int y = on.top(); y <= on.bottom() && !on.isEmpty(); ++y)
            for (int x = on.left(); x <= on.right(); ++x)
                covered += qGray(picture.pixel(x, y)) < 160;
        if (covered < leastCovered) {
            leastCovered = covered;
            best = &candidate;
        }
    }
    return *best;
}

// Draws onto the canvas through DrawRegions' painter, so frame must be set. Labels drawn earlier
// count as dark for the later ones: the blue text has grey 200 * 5 / 32 = 31, far below the limit
// in labelPlace. Later labels therefore tend to keep off them.
void frmMap::drawStations(QPainter& painter)
{
    painter.save();
    // As large as the desktop's own text, never below the designed 8 pt.
    painter.setFont(arial(std::max(8.0, QFontInfo(font()).pointSizeF()), true));
    const QFontMetricsF metrics(painter.font());
    for (const MapMark& station : stationMarks(settings.settings(), settings.digiFrom())) {
        const QPointF at = frame->pixel({station.x, station.y});
        const QColor colour = station.own ? OwnStationColour : DigiColour;
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colour);
        painter.drawEllipse(at, StationDotRadius, StationDotRadius);
        // On a light plate, set where it hides the fewest of the map's own names.
        const QString label = QString::fromLatin1(station.label);
        // The extra 4 and 2 pixels give a margin of 2 at each side and 1 above and below. The text
        // offset further down uses the same 2 and 1.
        const QSizeF plate(metrics.horizontalAdvance(label) + 4, metrics.height() + 2);
        const QRectF place = labelPlace(picInner->canvas, at, plate, StationDotRadius + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 220));
        painter.drawRoundedRect(place, 3, 3);
        // addText places text by its baseline, hence the ascent added to the top of the plate.
        QPainterPath path;
        path.addText(place.topLeft() + QPointF(2, 1 + metrics.ascent()), painter.font(), label);
        painter.fillPath(path, colour);
    }
    painter.restore();
}

// Draws the outline by inverting the pixels, so a second call with the same corners and pen width
// takes it away: a channel of 0x30 becomes 0xCF and then 0x30 again. The corners must not change
// while the outline is shown, and frame must be set.
void frmMap::invertSelection()
{
    const QRectF outline =
        QRectF(frame->pixel({SelStartX, SelStartY}), frame->pixel({SelEndX, SelEndY})).normalized();
    QPainter painter(&picInner->canvas);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, drawWidth));
    painter.drawRect(outline);
    outlineShown = !outlineShown;
    // The pen paints to both sides of the line, so the area repainted is widened; at a width of 2
    // it grows by 3 pixels each way.
    const int reach = drawWidth + 1;
    picInner->update(outline.toAlignedRect().adjusted(-reach, -reach, reach, reach));
}

// Begins a selection with both corners on the same whole minute. Reached by the left button and by
// the first Enter alike.
void frmMap::picInner_MouseDown(QPointF pixel)
{
    if (!frame)
        return;
    const QPointF at = frame->position(pixel);
    SelStartX = SelEndX = wholeMinutes(at.x());
    SelStartY = SelEndY = wholeMinutes(at.y());
    bSelecting = true;
    pressed = true;
    drawWidth = 2;
    // An outline left by a selection without area stays until the next redraw.
    outlineShown = false;
    invertSelection();
}

void frmMap::picInner_MouseMove(QPointF pixel, bool leftHeld)
{
    if (!frame)
        return;
    const QPointF at = frame->position(pixel);
    if (leftHeld && pressed) {
        // A redraw in mid-drag wipes the outline, so it is inverted away only if it is really
        // there.
        if (outlineShown)
            invertSelection();
        // Drawn to the whole minutes kept, so that the next move removes exactly this outline.
        SelEndX = wholeMinutes(at.x());
        SelEndY = wholeMinutes(at.y());
        invertSelection();
    }
    const std::string here = FormatMapPos(at.x(), at.y());
    const std::string text = bSelecting ? "(" + FormatMapPos(SelStartX, SelStartY) + ")-(" + here + ")" : here;
    panel1->setText(QString::fromLatin1(text));
}

// Ends a selection: without width or height in whole minutes it counts as a click and picks a
// region, otherwise the user is asked whether to create one. A release with no press before it is
// ignored.
void frmMap::picInner_MouseUp(QPointF pixel)
{
    if (!frame || !pressed)
        return;
    pressed = false;
    const QPointF at = frame->position(pixel);
    if (wholeMinutes(at.x()) == SelStartX || wholeMinutes(at.y()) == SelStartY) {
        // A click picks the region under it, for Delete.
        const int picked = regionHolding(settings.regions(), static_cast<float>(at.x()), static_cast<float>(at.y()));
        // Redrawn only when the pick changes, to move the hatching to the other region.
        if (picked != selectedRegion) {
            selectedRegion = picked;
            DrawRegions();
        }
        return;
    }
    // The outline stays up during the question, so the user sees which area is meant.
    const bool yes = messages.ask("Copy Map", "Are you sure you wish to create this region.",
                                  UserMessages::Icon::Question);
    // Activating the window again after the question redraws the canvas, which may have removed
    // the outline already.
    if (outlineShown)
        invertSelection();
    if (!yes)
        return;
    settings.addRegion(SelStartX, SelStartY, at.x(), at.y());
}

bool frmMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != picInner)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return mapKey(*static_cast<QKeyEvent*>(event)) || QDialog::eventFilter(watched, event);
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a double click as this type. Without it the release that
    // follows would find no press.
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        picInner->centreShown = false;
        // The mouse takes over from the keys. Otherwise the next Enter would be taken as the end
        // of a key selection no longer under way.
        keyCorner = false;
        if (mouse->button() == Qt::LeftButton)
            picInner_MouseDown(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // For a move the held buttons are in buttons(); button() names none.
        picInner_MouseMove(mouse->position(), mouse->buttons().testFlag(Qt::LeftButton));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            picInner_MouseUp(mouse->position());
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Lets the dialog handle the event first. On activation the stations are drawn again as well,
// because their settings and the digi table may have changed meanwhile and only changes of regions
// are connected to a redraw.
bool frmMap::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        layOut();
        DrawRegions();
        // A window manager may activate the editor before Qt has given its focus to a child.
        if (!focusWidget() || focusWidget() == this)
            picInner->setFocus(Qt::ActiveWindowFocusReason);
    }
    return handled;
}

// Handles keys the picture did not use up, such as Delete, which mapKey does not know and so
// passes on. Delete acts only on a picked region, and a refused question leaves the pick as it
// was.
void frmMap::keyPressEvent(QKeyEvent* event)
{
    // The map's keys come here when the editor is not the active window, as under an X server
    // without a window manager, and no child has the focus.
    if (mapKey(*event))
        return;
    if (event->key() != Qt::Key_Delete || selectedRegion == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (!messages.ask("Delete Region", "Are you sure you wish to delete this region.", UserMessages::Icon::Question))
        return;
    // The pick counts from 1 and the row from 0, so region 3 is row 2. It is cleared before the
    // deletion, or the redraw would hatch whichever region takes that number next.
    const auto row = static_cast<size_t>(std::exchange(selectedRegion, 0) - 1);
    settings.deleteRegion(row); // redrawn on its announcement, with nothing picked
}

void frmMap::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

// Places the children by hand and then sets the scroll bars from the sizes just given, so the
// geometry has to come first.
void frmMap::layOut()
{
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);
    const int clientWidth = width();
    const int clientHeight = height() - menuHeight;
    const int vWidth = VScroll1->sizeHint().width();
    const int hHeight = HScroll1->sizeHint().height();
    const int statusHeight = StatusBar1->sizeHint().height();

    // In a window of 600 x 500 with menu and status bar 22 high and scroll bars 16 thick, the view
    // is 584 x 440. A very small window gives 0, not a negative size.
    const int outerWidth = std::max(clientWidth - vWidth, 0);
    const int outerHeight = std::max(clientHeight - hHeight - statusHeight, 0);
    picOuter->setGeometry(0, menuHeight, outerWidth, outerHeight);
    VScroll1->setGeometry(outerWidth, menuHeight, vWidth, outerHeight);
    HScroll1->setGeometry(0, menuHeight + outerHeight, outerWidth, hHeight);
    StatusBar1->setGeometry(0, height() - statusHeight, clientWidth, statusHeight);

    const int innerWidth = pixelsToTwipsX(this, picInner->width());
    const int innerHeight = pixelsToTwipsY(this, picInner->height());
    // The bars get what the picture exceeds the view by, in twips. At 96 dpi a picture 500 pixels
    // high in a view of 440 gives 7500 - 6600 = 900; a picture smaller than the view gives a
    // negative figure.
    picScroll.SetUpScrollBars(*HScroll1, *VScroll1, innerHeight - pixelsToTwipsY(this, outerHeight), 80,
                              static_cast<int>(std::lround(innerHeight / 3.0)),
                              innerWidth - pixelsToTwipsX(this, outerWidth), 40,
                              static_cast<int>(std::lround(innerWidth / 2.0)));
    // The picture stays where the bars say, also when their values did not change.
    picScroll.MoveV(*VScroll1, *picInner);
    picScroll.MoveH(*HScroll1, *picInner);
    // A new window size shifts the middle of the view even when neither bar has moved.
    followCentre();
}

} // namespace kestrin
