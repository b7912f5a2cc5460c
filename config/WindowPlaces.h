// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

class SettingsStore;

// Where a window was left: its normal rectangle and whether it was maximised.
// The store keeps it in [Windows] under the window's name, as
// "left,top,width,height" with ",max" after it for a maximised window.
struct WindowPlace {
    QRect rect;
    bool maximized = false;

    bool operator==(const WindowPlace&) const = default;
};

std::string windowPlaceText(const WindowPlace& place);
// Nothing for a text that is not four whole numbers (and the mark), or an empty rectangle.
std::optional<WindowPlace> windowPlaceOf(const std::string& text);

std::optional<WindowPlace> storedWindowPlace(SettingsStore& store, const std::string& window);
void storeWindowPlace(SettingsStore& store, const std::string& window, const WindowPlace& place);

// Whether a window at rect can still be taken by its title and moved: a piece
// of its top edge lies on one of the areas (the screens, or the main window's
// client area for a child). A screen taken away, or a smaller one, leaves a
// stored place out of reach.
bool reachableOn(const QRect& rect, const std::vector<QRect>& areas);

// Where a new window of size opens beside the anchor window on the screen:
// to its right, else to its left, else below, else above, else where it
// covers the least of the anchor; within the screen as far as its size allows.
QRect besideRect(QSize size, const QRect& anchor, const QRect& screen);

} // namespace kestrin
