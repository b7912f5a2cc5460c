// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/cPicScroll.h"
#include "regions/MapDefinition.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <string>

class QKeyEvent;
class QLabel;
class QPainter;
class QMenuBar;
class QScrollBar;
class QStatusBar;

namespace kestrin {

class FailureHandler;
class SettingsEditing;
class SettingsStore;
class UserMessages;
class MapPicture;

// Where a station's label goes: right of its dot, else left, above or below,
// whichever covers the least of what the picture already shows (the map's
// own names and lines, other labels) and stays on it; the first on a tie.
QRectF labelPlace(const QImage& picture, QPointF dot, QSizeF label, double gap);

// "Setup Regions": shows the UI-View32 map and stores the rectangles dragged
// on it in the region table. Opened modally from the Setup dialog.
class frmMap final : public QDialog {
    Q_OBJECT

public:
    frmMap(SettingsEditing& settings, SettingsStore& store, FailureHandler& failures, UserMessages& messages,
           QWidget* parent = nullptr);
    ~frmMap() override;

    void LoadMap(const std::string& strFile);
    void DrawRegions();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOut();
    // The map's own size, as far as the screen has room.
    void fitToMap();
    // The centre mark goes to the middle of what is shown, when the view is scrolled.
    void followCentre();
    // Arrows move the centre mark, the view following it; the page keys scroll; Enter marks a
    // corner at the mark; Escape drops a first corner.
    bool mapKey(const QKeyEvent& key);
    bool moveMark(QPoint by);
    // This station and the digipeaters heard, each at its position with its callsign.
    void drawStations(QPainter& painter);
    void picInner_MouseDown(QPointF pixel);
    void picInner_MouseMove(QPointF pixel, bool leftHeld);
    void picInner_MouseUp(QPointF pixel);
    // Inverts the outline from the anchor to (SelEndX, SelEndY); a second call restores the picture.
    void invertSelection();

    SettingsEditing& settings;
    SettingsStore& store; // where the maps are found
    FailureHandler& failures;
    UserMessages& messages;

    QMenuBar* menuBar;
    QWidget* picOuter;
    MapPicture* picInner;
    QScrollBar* VScroll1;
    QScrollBar* HScroll1;
    QStatusBar* StatusBar1;
    QLabel* panel1;
    cPicScroll picScroll;

    QImage map;                    // the picture as loaded, without drawing
    std::optional<MapFrame> frame; // none: no usable map, selections are refused
    int drawWidth = 1;             // the press sets 2 for all later drawing, regions included

    double SelStartX = 0, SelStartY = 0; // the anchor, whole minutes
    double SelEndX = 0, SelEndY = 0;     // the moving corner as last drawn, whole minutes
    bool bSelecting = false;             // a selection has been started; never cleared
    bool pressed = false;                // the left button went down on the map
    bool outlineShown = false;           // the current selection outline is on the picture
    int selectedRegion = 0;              // the region a click picked, from 1; 0: none
    bool keyCorner = false;              // Enter has set the first corner at the centre mark
    bool markLeads = false;              // the view scrolls after the mark, which stays where it is

public:
    static constexpr int MarkStep = 8; // pixels an arrow moves the centre mark
};

} // namespace kestrin
