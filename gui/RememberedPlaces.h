// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QWidget;

namespace kestrin {

class SettingsStore;

// Puts windows back where the user left them, by their objectName, through
// the store's [Windows] section; the places are saved with the settings. A
// place no longer on a screen (or, for a child, in the main window's client
// area) is not used.
class RememberedPlaces final : public QObject {
    Q_OBJECT

public:
    explicit RememberedPlaces(SettingsStore& store, QObject* parent = nullptr);

    // A top-level window, before it is shown: false when it has no usable place.
    // From then on its place is kept whenever it is closed.
    bool restore(QWidget& window);
    // Every sub-window the area is given, named by its widget: placed where it
    // was when first shown, kept whenever it is closed. A child added later,
    // by any code, takes part without more.
    void watch(QMdiArea& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember(const QWidget& window, const QString& name);

    SettingsStore& store;
    QPointer<QMdiArea> area;
    QList<QObject*> placed; // sub-windows shown once already
};

} // namespace kestrin
