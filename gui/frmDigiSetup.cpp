#include "gui/frmDigiSetup.h"

namespace kestrin {

frmDigiSetup::frmDigiSetup(Context&, SettingsStore&, UserMessages&, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Digipeater Setup")); // the controls come with the dialog's own change
}

} // namespace kestrin
