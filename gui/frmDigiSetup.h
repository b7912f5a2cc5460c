#pragma once

#include <QDialog>

namespace kestrin {

struct Context;
class SettingsStore;
class UserMessages;

// "Digipeater Setup": edits the settings, rules and port switches in memory.
class frmDigiSetup final : public QDialog {
    Q_OBJECT

public:
    frmDigiSetup(Context& ctx, SettingsStore& store, UserMessages& messages, QWidget* parent = nullptr);
};

} // namespace kestrin
