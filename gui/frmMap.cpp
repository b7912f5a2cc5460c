// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/frmMap.h"

#include "base/UserMessages.h"
#include "gui/Metrics.h"
#include "network/Coordinates.h"
#include "regions/RegionEditing.h"
#include "shell/SettingsEditing.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrin {

// The map picture: keeps what is drawn on it until it is redrawn.
class MapPicture final : public QWidget {
public:
    using QWidget::QWidget;
    QImage canvas;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), canvas, event->rect());
    }
};

namespace {

constexpr int StartMarkTwips = 24;
const QColor RegionColour(255, 0, 0);

} // namespace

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
    picInner->setMouseTracking(true);
    picInner->installEventFilter(this);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { picScroll.MoveV(*VScroll1, *picInner); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { picScroll.MoveH(*HScroll1, *picInner); });

    resize(twipsToPixels(this, 7440, 5205));
    centerOnScreen(*this);

    connect(&settings, &SettingsEditing::regionsChanged, this, &frmMap::DrawRegions);
    LoadMap("uk5.inf");
}

frmMap::~frmMap() = default;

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
    picInner->resize(map.size());
    panel1->setText(frame ? QString() : QStringLiteral("No map available"));
    layOut();
    DrawRegions();
}

void frmMap::DrawRegions()
{
    picInner->canvas = map.copy();
    outlineShown = false;
    if (frame) {
        QPainter painter(&picInner->canvas);
        painter.setPen(QPen(RegionColour, drawWidth));
        painter.setBrush(RegionColour);
        const QSizeF mark(StartMarkTwips * logicalDpiX() / TwipsPerInch, StartMarkTwips * logicalDpiY() / TwipsPerInch);
        int n = 0;
        for (const RegionCorners& c : storedRegions(settings.regions())) {
            const QPointF start = frame->pixel({c.x1, c.y1});
            const QPointF end = frame->pixel({c.x2, c.y2});
            painter.setBrush(++n == selectedRegion ? QBrush(RegionColour, Qt::BDiagPattern) : QBrush(Qt::NoBrush));
            painter.drawRect(QRectF(start, end).normalized());
            painter.setBrush(RegionColour);
            painter.drawRect(QRectF(start, mark));
        }
    }
    picInner->update();
}

void frmMap::invertSelection()
{
    const QRectF outline =
        QRectF(frame->pixel({SelStartX, SelStartY}), frame->pixel({SelEndX, SelEndY})).normalized();
    QPainter painter(&picInner->canvas);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, drawWidth));
    painter.drawRect(outline);
    outlineShown = !outlineShown;
    const int reach = drawWidth + 1;
    picInner->update(outline.toAlignedRect().adjusted(-reach, -reach, reach, reach));
}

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

void frmMap::picInner_MouseUp(QPointF pixel)
{
    if (!frame || !pressed)
        return;
    pressed = false;
    const QPointF at = frame->position(pixel);
    if (wholeMinutes(at.x()) == SelStartX || wholeMinutes(at.y()) == SelStartY) {
        // A click picks the region under it, for Delete.
        const int picked = regionHolding(settings.regions(), static_cast<float>(at.x()), static_cast<float>(at.y()));
        if (picked != selectedRegion) {
            selectedRegion = picked;
            DrawRegions();
        }
        return;
    }
    const bool yes = messages.ask("Copy Map", "Are you sure you wish to create this region.",
                                  UserMessages::Icon::Question);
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
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            picInner_MouseDown(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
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

bool frmMap::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        layOut();
        DrawRegions();
    }
    return handled;
}

void frmMap::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete || selectedRegion == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (!messages.ask("Delete Region", "Are you sure you wish to delete this region.", UserMessages::Icon::Question))
        return;
    const auto row = static_cast<size_t>(std::exchange(selectedRegion, 0) - 1);
    settings.deleteRegion(row); // redrawn on its announcement, with nothing picked
}

void frmMap::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void frmMap::layOut()
{
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);
    const int clientWidth = width();
    const int clientHeight = height() - menuHeight;
    const int vWidth = VScroll1->sizeHint().width();
    const int hHeight = HScroll1->sizeHint().height();
    const int statusHeight = StatusBar1->sizeHint().height();

    const int outerWidth = std::max(clientWidth - vWidth, 0);
    const int outerHeight = std::max(clientHeight - hHeight - statusHeight, 0);
    picOuter->setGeometry(0, menuHeight, outerWidth, outerHeight);
    VScroll1->setGeometry(outerWidth, menuHeight, vWidth, outerHeight);
    HScroll1->setGeometry(0, menuHeight + outerHeight, outerWidth, hHeight);
    StatusBar1->setGeometry(0, height() - statusHeight, clientWidth, statusHeight);

    const int innerWidth = pixelsToTwipsX(this, picInner->width());
    const int innerHeight = pixelsToTwipsY(this, picInner->height());
    picScroll.SetUpScrollBars(*HScroll1, *VScroll1, innerHeight - pixelsToTwipsY(this, outerHeight), 80,
                              static_cast<int>(std::lround(innerHeight / 3.0)),
                              innerWidth - pixelsToTwipsX(this, outerWidth), 40,
                              static_cast<int>(std::lround(innerWidth / 2.0)));
    // The picture stays where the bars say, also when their values did not change.
    picScroll.MoveV(*VScroll1, *picInner);
    picScroll.MoveH(*HScroll1, *picInner);
}

} // namespace kestrin
