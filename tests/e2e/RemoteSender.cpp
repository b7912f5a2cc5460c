// SPDX-License-Identifier: GPL-3.0-or-later
// The sending station of the remote-command e2e test: the program under the
// windows (offscreen), driven as an operator would drive it. It lists the
// Digi Stations window's rows as they appear ("listed CALL") and, for each
// line "ACTION CALL" on standard input, selects CALL there and triggers the
// right-click menu item named ACTION ("sent ACTION CALL"). Every question is
// answered Yes, as the operator would to send the command at all.

#include "base/Clock.h"
#include "base/UserMessages.h"
#include "config/SettingsStore.h"
#include "digipeater/Context.h"
#include "gui/MIDForm1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeView>

#include <iostream>
#include <string>

using namespace kestrin;

namespace {

class Operator final : public UserMessages {
public:
    void show(const std::string& title, const std::string& text, Icon) override
    {
        std::cout << "message " << title << ": " << text << std::endl;
    }
    bool ask(const std::string& title, const std::string& text, Icon) override
    {
        std::cout << "asked " << title << ": " << text << std::endl;
        return true;
    }
};

QModelIndex rowOf(const QAbstractItemModel& model, const QString& call)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data().toString() == call)
            return index;
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::cerr << "usage: kestrin_e2e_sender STORE DATA_DIR" << std::endl;
        return 64;
    }
    SystemClock clock;
    Context ctx(clock, arguments.at(2));
    SettingsStore store(arguments.at(1));
    Operator person;
    MIDForm1 window(ctx, store, person);
    window.MDIForm_Load();
    window.findChild<QAction*>(QStringLiteral("ViewMenuDigiStations"))->setChecked(true);
    auto* table = window.findChild<QTreeView*>(QStringLiteral("lvDigiStations"));
    if (!table) {
        std::cerr << "no Digi Stations window" << std::endl;
        return 1;
    }

    QSet<QString> listed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        const QAbstractItemModel& model = *table->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString call = model.index(row, 0).data().toString();
            if (!listed.contains(call)) {
                listed.insert(call);
                std::cout << "listed " << call.toStdString() << std::endl;
            }
        }
    });
    poll.start(100);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        std::string action, call;
        if (!(std::cin >> action >> call)) {
            input.setEnabled(false);
            window.close();
            return;
        }
        const QModelIndex index = rowOf(*table->model(), QString::fromStdString(call));
        auto* item = window.findChild<QAction*>(QString::fromStdString(action));
        if (!index.isValid() || !item) {
            std::cout << "cannot " << action << ' ' << call << std::endl;
            return;
        }
        table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        item->trigger();
        std::cout << "sent " << action << ' ' << call << std::endl;
    });
    return app.exec();
}
