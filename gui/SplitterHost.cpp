#include "gui/SplitterHost.h"

#include <QWidget>

namespace kestrin {

QWidget* createSplitter(QWidget* host, ErrorLog&)
{
    return new QWidget(host); // replaced by the plugin loader
}

} // namespace kestrin
