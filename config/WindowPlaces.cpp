// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WindowPlaces.h"

#include "config/SettingsStore.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace kestrin {

namespace {

// Turns window places into settings text and back, and does the geometry for placing windows on a
// screen. storeWindowPlace writes the text that windowPlaceText forms, and storedWindowPlace hands
// it to windowPlaceOf, which refuses malformed text. A place read back is not checked against the
// present screens: that is reachableOn's part, and the caller has to ask it. reachableOn and
// besideRect use only the rectangles they are given.
constexpr const char* Application = "Kestrin";
constexpr const char* Section = "Windows";
const QString MaximizedMark = QStringLiteral("max");

// Enough of the top edge to grab with the pointer.
constexpr int GripWidth = 48;
constexpr int GripHeight = 16;

} // namespace

std::string windowPlaceText(const WindowPlace& place)
{
    const QRect& r = place.rect;
    QString text = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    if (place.maximized)
        text += QLatin1Char(',') + MaximizedMark;
    return text.toStdString();
}

std::optional<WindowPlace> windowPlaceOf(const std::string& text)
{
    const QStringList parts = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).split(',');
    // A fifth part is accepted only when it is the mark, so a trailing comma, which splits off an
    // empty fifth part, makes the text invalid.
    if (parts.size() != 4 && !(parts.size() == 5 && parts[4].trimmed() == MaximizedMark))
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    // A zero or negative width or height is refused here, while a negative left or top passes: a
    // screen to the left of the main one has such coordinates.
    if (rect.isEmpty())
        return std::nullopt;
    return WindowPlace{rect, parts.size() == 5};
}

std::optional<WindowPlace> storedWindowPlace(SettingsStore& store, const std::string& window)
{
    if (!store.hasSetting(Application, Section, window))
        return std::nullopt;
    return windowPlaceOf(store.ReadSetting(Application, Section, window, {}));
}

void storeWindowPlace(SettingsStore& store, const std::string& window, const WindowPlace& place)
{
    store.WriteSetting(Application, Section, window, windowPlaceText(place));
}

bool reachableOn(const QRect& rect, const std::vector<QRect>& areas)
{
    // Only the top strip counts. A window whose body is in view but whose title lies above the
    // screen cannot be dragged back.
    const QRect top(rect.left(), rect.top(), rect.width(), std::min(rect.height(), GripHeight));
    for (const QRect& area : areas) {
        const QRect on = top & area;
        // An 800 by 600 window needs 48 by 8 pixels of its strip on one single area; pieces on two
        // areas are not added up. A window narrower than 48 needs its whole width.
        if (on.width() >= std::min(GripWidth, rect.width()) && on.height() >= std::min(GripHeight, rect.height()) / 2)
            return true;
    }
    return false;
}

QRect besideRect(QSize size, const QRect& anchor, const QRect& screen)
{
    // QRect's bottom() is top + height - 1, hence the + 1. On a screen of rows 0 to 1079, a window
    // 300 high beside an anchor at 900 opens at 780. The inner max keeps clamp's upper bound from
    // falling below its lower one when the window is taller than the screen.
    const int top = std::clamp(anchor.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    const int left =
        std::clamp(anchor.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    // The order is the preference, since the first candidate wholly on the screen is taken.
    const QRect candidates[] = {
        QRect(QPoint(anchor.right() + 1, top), size),
        QRect(QPoint(anchor.left() - size.width(), top), size),
        QRect(QPoint(left, anchor.bottom() + 1), size),
        QRect(QPoint(left, anchor.top() - size.height()), size),
    };
    for (const QRect& rect : candidates) {
        if (screen.contains(rect))
            return rect;
    }
    // No room clear of it: a screen corner that leaves the anchor's top (its
    // title and menu) free, and of those the one covering the least of it.
    const QRect titleAndMenu(anchor.topLeft(), QSize(anchor.width(), std::max(1, anchor.height() / 6)));
    const int xs[] = {std::max(screen.left(), screen.right() + 1 - size.width()), screen.left()};
    const int ys[] = {std::max(screen.top(), screen.bottom() + 1 - size.height()), screen.top()};
    // This bottom right corner stands if each corner touches the anchor's title and menu.
    QRect best(QPoint(xs[0], ys[0]), size);
    qint64 covered = std::numeric_limits<qint64>::max();
    for (const int y : ys) {
        for (const int x : xs) {
            const QRect rect(QPoint(x, y), size);
            const QRect over = rect & anchor;
            const qint64 area = over.isEmpty() ? 0 : qint64(over.width()) * over.height();
            // The strict comparison leaves a tie with the earlier corner, in the order bottom
            // right, bottom left, top right, top left.
            if (!rect.intersects(titleAndMenu) && area < covered) {
                covered = area;
                best = rect;
            }
        }
    }
    return best;
}

} // namespace kestrin
