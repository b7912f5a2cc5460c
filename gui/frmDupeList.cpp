#include "gui/frmDupeList.h"

#include "digipeater/Context.h"
#include "gui/Metrics.h"
#include "gui/SplitterHost.h"

#include <QCloseEvent>
#include <QTreeWidget>

#include <algorithm>

namespace kestrin {

namespace {

QString bytesText(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

frmDupeList::frmDupeList(Context& ctx, QWidget* parent) : QWidget(parent), ctx(ctx)
{
    setObjectName(QStringLiteral("frmDupeList"));
    setWindowTitle(QStringLiteral("Dupe List"));

    Splitter1 = createSplitter(this, ctx.errorLog);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    trvStations = new QTreeWidget(this);
    trvStations->setObjectName(QStringLiteral("trvStations"));
    trvStations->setAccessibleName(QStringLiteral("Stations"));
    trvStations->setHeaderHidden(true);
    trvStations->setUniformRowHeights(true);
    lsvDetails = new QTreeWidget(this);
    lsvDetails->setObjectName(QStringLiteral("lsvDetails"));
    lsvDetails->setAccessibleName(QStringLiteral("Details"));
    lsvDetails->setColumnCount(0);
    lsvDetails->setRootIsDecorated(false);

    Splitter1->setProperty("SplitterWidth", twipsToPixelsX(this, 50));
    Splitter1->setProperty("Child1", QVariant::fromValue<QWidget*>(trvStations));
    Splitter1->setProperty("Child2", QVariant::fromValue<QWidget*>(lsvDetails));
    UpdateDupeList();
}

QSize frmDupeList::sizeHint() const
{
    return twipsToPixels(this, 8475, 6180);
}

void frmDupeList::UpdateDupeList()
{
    trvStations->clear();
    const HeardList& heard = ctx.heard;
    if (heard.HeardListEmpty)
        return;
    int key = 0;
    const auto node = [&key](const std::string& text) {
        auto* item = new QTreeWidgetItem(QStringList(bytesText(text)));
        item->setData(0, KeyRole, QStringLiteral("A ") + QString::number(key++));
        return item;
    };
    QList<QTreeWidgetItem*> stations;
    for (const HeardEntry& entry : heard.entries) {
        if (entry.Station.empty())
            break;
        QTreeWidgetItem* station = node(entry.Station);
        // A slot without a via path ends the station's frames.
        const auto shown = std::find_if(entry.Frames.begin(), entry.Frames.end(),
                                        [](const HeardFrame& frame) { return frame.Via.empty(); });
        for (auto frame = entry.Frames.begin(); frame != shown; ++frame) {
            QTreeWidgetItem* path = node(frame->Via);
            station->addChild(path);
            path->addChild(node(frame->Data));
        }
        stations.append(station);
    }
    trvStations->addTopLevelItems(stations);
}

void frmDupeList::resizeEvent(QResizeEvent*)
{
    Splitter1->setGeometry(rect());
}

void frmDupeList::closeEvent(QCloseEvent* event)
{
    if (loaded) {
        loaded = false;
        emit unloaded();
    }
    event->accept();
}

} // namespace kestrin
