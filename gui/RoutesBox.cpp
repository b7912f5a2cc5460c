// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RoutesBox.h"

#include "base/Text.h"
#include "engine/Routes.h"
#include "shell/Latin1Text.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// Edits the routes in a table with one row per route and two columns, the pair of ports and the
// filter. Filling splits each stored text at its first blank, and reading joins the two cells
// again with one blank. The check works on that joined reading, so it judges the same text that is
// later stored. The enumerators are the column numbers of the table.
enum Column { Ports, Filter };

} // namespace

// The table starts without a parent; the layout of this widget takes it over further down.
RoutesBox::RoutesBox(QWidget* parent) : QWidget(parent), tblRoutes(new QTableWidget(MaxRoutes, 2))
{
    tblRoutes->setObjectName(QStringLiteral("tblRoutes"));
    tblRoutes->setAccessibleName(QStringLiteral("Routes"));
    tblRoutes->setHorizontalHeaderLabels({QStringLiteral("FROM>TO"), QStringLiteral("Filter")});
    QStringList keys;
    for (int k = 0; k < MaxRoutes; ++k)
        keys << QStringLiteral("Route %1").arg(k);
    tblRoutes->setVerticalHeaderLabels(keys);
    tblRoutes->horizontalHeader()->setStretchLastSection(true);
    tblRoutes->verticalHeader()->setDefaultSectionSize(tblRoutes->fontMetrics().height() + 6);
    tblRoutes->setToolTip(QStringLiteral(
        "A frame heard on port FROM is decided for port TO as well, under TO's names, and repeated there when it "
        "passes the filter (empty: every frame). Ports as the status lines number them, 1 to 101; with no route "
        "each enabled port repeats to itself. The links the ports belong to are read at the start of Kestrin."));
    auto* title = new QLabel(QStringLiteral("Routes between ports"));
    title->setBuddy(tblRoutes);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(tblRoutes);
}

void RoutesBox::fill(const std::array<std::string, MaxRoutes>& routes)
{
    for (int k = 0; k < MaxRoutes; ++k) {
        const std::string text = trimBlanks(routes[static_cast<size_t>(k)]);
        const size_t blank = text.find_first_of(" \t");
        // For "1>2 t/w" the blank is at index 3, so the ports are "1>2" and the filter is "t/w".
        // Without a blank, substr takes the whole text and the filter stays empty.
        const std::string ports = text.substr(0, blank);
        const std::string filter = blank == std::string::npos ? std::string() : trimBlanks(text.substr(blank));
        // The table owns its items and deletes the one a cell held before, so fill may be called
        // again.
        tblRoutes->setItem(k, Ports, new QTableWidgetItem(latin1Text(ports)));
        tblRoutes->setItem(k, Filter, new QTableWidgetItem(latin1Text(filter)));
    }
}

std::array<std::string, MaxRoutes> RoutesBox::routes() const
{
    std::array<std::string, MaxRoutes> routes{};
    for (int k = 0; k < MaxRoutes; ++k) {
        const auto cell = [&](int column) {
            const QTableWidgetItem* item = tblRoutes->item(k, column);
            return item ? trimBlanks(latin1Bytes(item->text())) : std::string();
        };
        // A filter without its ports is kept, so that Ok refuses it rather than drop it unseen.
        routes[static_cast<size_t>(k)] = trimBlanks(cell(Ports) + " " + cell(Filter));
    }
    return routes;
}

std::optional<std::string> RoutesBox::problem()
{
    const std::vector<RouteProblem> problems = routeProblems(routes());
    if (problems.empty())
        return std::nullopt;
    const RouteProblem& first = problems.front();
    // The key of the problem serves as the row, so both must count from 0 in the same order.
    tblRoutes->setCurrentCell(first.key, Ports);
    return first.route + " cannot be used: " + first.reason + ".";
}

} // namespace kestrin
