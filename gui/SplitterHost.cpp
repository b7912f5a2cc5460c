// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SplitterHost.h"

#include "errors/EnhancedErrors_Module.h"
#include "varnock/ControlFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>
#include <QWidget>

namespace kestrin {

namespace {

// Loads the splitter control from a plugin library and falls back to a plain widget when that
// fails. The folders are tried in order and the first one that yields a control wins; each failure
// adds a reason, and the reasons are logged together as one error. The caller gets a widget either
// way and drives it through the Child1 and Child2 properties.
const QString SplitterClassId = QStringLiteral("Varnock.Splitter");
const QString LibraryFile = QStringLiteral(KESTRIN_VARNOCK_FILE);
constexpr int32_t CannotCreateObject = 429;

// Stands in for the control when its library cannot be loaded: the host's
// panes side by side, halves of its rectangle, without a bar.
class SplitterStandIn final : public QWidget {
public:
    explicit SplitterStandIn(QWidget* host) : QWidget(host)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    bool event(QEvent* event) override
    {
        // Child1 and Child2 are not declared properties, so setting one arrives as this event and
        // a pane is placed as soon as it is given.
        if (event->type() == QEvent::DynamicPropertyChange)
            layoutPanes();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { layoutPanes(); }

private:
    void layoutPanes()
    {
        const int half = width() / 2;
        place("Child1", QRect(0, 0, half, height()));
        // The second pane takes the odd pixel: a width of 801 gives 400 and 401.
        place("Child2", QRect(half, 0, width() - half, height()));
    }
    void place(const char* name, const QRect& rect)
    {
        auto* child = property(name).value<QWidget*>();
        if (!child)
            return;
        const QWidget* parent = child->parentWidget();
        const QPoint topLeft = parent ? parent->mapFromGlobal(mapToGlobal(rect.topLeft())) : mapToGlobal(rect.topLeft());
        child->setGeometry(QRect(topLeft, rect.size()));
    }
};

} // namespace

namespace detail {

// The search folders are a parameter so that tests can point at their own.
QWidget* createSplitterFrom(const QStringList& folders, QWidget* host, ErrorLog& log)
{
    QStringList reasons;
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(LibraryFile);
        if (!QFileInfo::exists(file)) {
            reasons << file + QStringLiteral(" not found");
            continue;
        }
        // The loader going out of scope does not unload the library, so the control's code stays
        // in memory.
        QPluginLoader loader(file);
        auto* factory = qobject_cast<varnock::ControlFactory*>(loader.instance());
        if (!factory) {
            reasons << loader.errorString();
            continue;
        }
        if (QWidget* control = factory->create(SplitterClassId, host))
            return control;
        reasons << file + QStringLiteral(" does not offer ") + SplitterClassId;
    }
    log.HandleError(Failure(CannotCreateObject, "Cannot create object " + SplitterClassId.toStdString() + " from " +
                                                    LibraryFile.toStdString() + ": " +
                                                    reasons.join(QStringLiteral("; ")).toStdString()));
    return new SplitterStandIn(host);
}

} // namespace detail

QWidget* createSplitter(QWidget* host, ErrorLog& log)
{
    // The program's own folder comes before the configured plugin folder.
    return detail::createSplitterFrom({QCoreApplication::applicationDirPath(), QStringLiteral(KESTRIN_PLUGIN_DIR)}, host,
                                      log);
}

} // namespace kestrin
