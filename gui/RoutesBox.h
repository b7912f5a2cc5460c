// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QTableWidget;

namespace kestrin {

// The Rules tab's routes: Route 0 to Route 15, each FROM>TO and a filter, checked on Ok.
class RoutesBox final : public QWidget {
    Q_OBJECT

public:
    explicit RoutesBox(QWidget* parent = nullptr);

    void fill(const std::array<std::string, MaxRoutes>& routes);
    // Each row as its key holds it, "1>2 t/w"; an empty row is no route.
    std::array<std::string, MaxRoutes> routes() const;
    // Why the routes cannot be used, the first route's reason; none when they can.
    // The row is made current, so that the correction starts there.
    std::optional<std::string> problem();

private:
    QTableWidget* tblRoutes;
};

} // namespace kestrin
