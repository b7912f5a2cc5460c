// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

namespace kestrin {

// Window sizes are designed in 1/1440 inch; the screen's logical DPI turns them into pixels.
constexpr double TwipsPerInch = 1440.0;
int twipsToPixelsX(const QWidget* widget, int twips);
int twipsToPixelsY(const QWidget* widget, int twips);
QSize twipsToPixels(const QWidget* widget, int widthTwips, int heightTwips);
int pixelsToTwipsX(const QWidget* widget, int pixels);
int pixelsToTwipsY(const QWidget* widget, int pixels);

// Centres a window on the screen's area for windows, clear of panels.
void centerOnScreen(QWidget& window);
// Places a window not yet shown beside another on the latter's screen, clear of it where there is room.
void placeBeside(QWidget& window, const QWidget& anchor);

// The designed fonts, or the system's fixed or general font where they are not installed.
QFont courierNew(double pointSize);
QFont arial(double pointSize, bool bold = false);

} // namespace kestrin
