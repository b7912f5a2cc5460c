// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RememberedPlaces.h"

#include "config/WindowPlaces.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace kestrin {

namespace {

// Restores window places from the settings store and records them again on close, keyed by
// objectName. Top-level windows come in through restore; sub-windows are found by filtering the
// events of the watched area's viewport, and each is placed at its first Show. All of them end in
// the same Close branch, which calls remember.
QString nameOf(const QMdiSubWindow& sub)
{
    return sub.widget() ? sub.widget()->objectName() : QString();
}

} // namespace

RememberedPlaces::RememberedPlaces(SettingsStore& store, QObject* parent) : QObject(parent), store(store) {}

bool RememberedPlaces::restore(QWidget& window)
{
    // Installed before the early return, so that a window without a stored place still has one
    // kept at its first close.
    window.installEventFilter(this);
    const std::optional<WindowPlace> place = storedWindowPlace(store, window.objectName().toStdString());
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    if (!place || !reachableOn(place->rect, screens))
        return false;
    // The normal rectangle goes in first, so that a window restored as maximised has it to return
    // to.
    window.setGeometry(place->rect);
    if (place->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void RememberedPlaces::watch(QMdiArea& mdiArea)
{
    area = &mdiArea;
    // Sub-windows are children of the viewport, not of the area itself.
    mdiArea.viewport()->installEventFilter(this);
}

bool RememberedPlaces::eventFilter(QObject* watched, QEvent* event)
{
    if (area && watched == area->viewport()) {
        // Polished, not added: a child is added from inside its constructor, before it is a sub-window.
        if (event->type() == QEvent::ChildPolished) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                sub->installEventFilter(this);
        }
        return false;
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    if (sub && event->type() == QEvent::Show && !placed.contains(sub)) {
        placed.append(sub);
        // Without this a later sub-window created at the same address would count as already
        // placed.
        connect(sub, &QObject::destroyed, this, [this](QObject* gone) { placed.removeAll(gone); });
        const std::optional<WindowPlace> place = storedWindowPlace(store, nameOf(*sub).toStdString());
        // A child's rectangle is relative to the viewport, so it is tested against that and not
        // against the screens.
        if (place && reachableOn(place->rect, {area->viewport()->rect()})) {
            sub->setGeometry(place->rect);
            if (place->maximized)
                sub->showMaximized();
        }
    } else if (event->type() == QEvent::Close) {
        // The filter runs before the window handles the event, while it is still visible, as
        // remember requires.
        if (sub)
            remember(*sub, nameOf(*sub));
        else if (auto* window = qobject_cast<QWidget*>(watched))
            remember(*window, window->objectName());
    }
    return false;
}

void RememberedPlaces::remember(const QWidget& window, const QString& name)
{
    // A minimised window keeps the place it had before.
    if (name.isEmpty() || window.isMinimized() || !window.isVisible())
        return;
    const bool maximized = window.isMaximized();
    // A child has no normal geometry of its own; a maximised one keeps the area's.
    const QRect rect = maximized && window.isWindow() ? window.normalGeometry() : window.geometry();
    storeWindowPlace(store, name.toStdString(), {rect, maximized});
}

} // namespace kestrin
