// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Metrics.h"

#include "config/WindowPlaces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kestrin {

namespace {

// Turns the 1/1440 inch of the designed layouts into pixels and back, positions windows and picks
// fonts with a fallback. The conversions take the logical DPI from the widget they are given, from
// the primary screen when there is none, and 96 when there is no screen either. At 96 DPI one
// pixel is 15 units.
double logicalDpiX(const QWidget* widget)
{
    if (widget)
        return widget->logicalDpiX();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double logicalDpiY(const QWidget* widget)
{
    if (widget)
        return widget->logicalDpiY();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// The named family when the system has it, otherwise the given system font.
QFont namedOr(const QString& family, QFontDatabase::SystemFont fallback, double pointSize)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    // QFont accepts a missing family and silently substitutes another; QFontInfo tells which one
    // was really matched.
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) {
        font = QFontDatabase::systemFont(fallback);
        // The system font brings its own size, so the wanted one is set again.
        font.setPointSizeF(pointSize);
    }
    return font;
}

} // namespace

int twipsToPixelsX(const QWidget* widget, int twips)
{
    // Rounds to the nearest pixel: 5300 units at 96 DPI are 353.33, so 353.
    return static_cast<int>(std::lround(twips * logicalDpiX(widget) / TwipsPerInch));
}

int twipsToPixelsY(const QWidget* widget, int twips)
{
    return static_cast<int>(std::lround(twips * logicalDpiY(widget) / TwipsPerInch));
}

QSize twipsToPixels(const QWidget* widget, int widthTwips, int heightTwips)
{
    return {twipsToPixelsX(widget, widthTwips), twipsToPixelsY(widget, heightTwips)};
}

int pixelsToTwipsX(const QWidget* widget, int pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / logicalDpiX(widget)));
}

int pixelsToTwipsY(const QWidget* widget, int pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / logicalDpiY(widget)));
}

void centerOnScreen(QWidget& window)
{
    // The window's centre is taken relative to its own corner, so the difference is the corner to
    // move to.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

void placeBeside(QWidget& window, const QWidget& anchor)
{
    const QScreen* screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame a window manager adds is not known before the window is shown; room is left for a usual one.
    const QSize framed = window.size() + QSize(8, 32);
    // Only the corner of the computed rectangle is used; the window keeps its size.
    window.move(besideRect(framed, anchor.frameGeometry(), screen->availableGeometry()).topLeft());
}

QFont courierNew(double pointSize)
{
    return namedOr(QStringLiteral("Courier New"), QFontDatabase::FixedFont, pointSize);
}

QFont arial(double pointSize, bool bold)
{
    QFont font = namedOr(QStringLiteral("Arial"), QFontDatabase::GeneralFont, pointSize);
    font.setBold(bold);
    return font;
}

} // namespace kestrin
