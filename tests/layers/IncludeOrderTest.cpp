// SPDX-License-Identifier: GPL-3.0-or-later
// Every #include "folder/..." of a layer's sources points to its own layer or
// to one its targets link, directly or through the layers they link: neither
// upward nor sideways. And every link names a layer the sources include.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

// Compares three accounts of the layering: the links the build wrote to a file, the include lines
// in the sources and the table in the README. The links are read first, since their layer names
// decide which folders are searched for includes and which README words count as layers. Includes
// are checked against the full reach of the links, while unused links and the README are checked
// against direct links only. The fixture loads it all anew for each test.
struct Layer {
    QString name;
    QStringList targets;
    QSet<QString> linked; // directly
};

// The links as CMake wrote them, lowest layer first: "layer: targets: linked layers".
std::vector<Layer> readLinks()
{
    std::vector<Layer> layers;
    QFile file(QStringLiteral(KESTRIN_LAYER_LINKS));
    // The empty result also fails the size check in SetUp, so no test body runs on missing data.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << KESTRIN_LAYER_LINKS;
        return layers;
    }
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(':'));
        // A blank line has one field and is passed over. A layer that links nothing still has
        // three, the last one empty, as long as its second colon is written.
        if (fields.size() != 3)
            continue;
        const QStringList linked = fields[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        layers.push_back({fields[0].trimmed(), fields[1].split(QLatin1Char(' '), Qt::SkipEmptyParts),
                          QSet<QString>(linked.begin(), linked.end())});
    }
    return layers;
}

// Each layer's reach: what it links, and what those link in turn.
QMap<QString, QSet<QString>> reachOf(const std::vector<Layer>& layers)
{
    // Works through a list of pending names for each layer. If a links b and b links c, a starts
    // with b pending, takes it, adds c to the list and ends with a reach of b and c.
    QMap<QString, QSet<QString>> reach;
    for (const Layer& layer : layers) {
        // The lookup creates the entry even for a layer without links, so the keys of reach are
        // exactly the layer names; the tests use contains on it to ask whether a name is a layer.
        QSet<QString>& mine = reach[layer.name];
        QStringList pending(layer.linked.begin(), layer.linked.end());
        while (!pending.isEmpty()) {
            const QString next = pending.takeLast();
            // Handles a layer reached by two paths once, and ends the loop even if the links form
            // a circle.
            if (mine.contains(next))
                continue;
            mine.insert(next);
            for (const Layer& other : layers)
                if (other.name == next)
                    pending.append(QStringList(other.linked.begin(), other.linked.end()));
        }
    }
    return reach;
}

struct Edge {
    QString file; // relative to the source root
    int line;
    QString from, to;
};

// The project's own #include "folder/..." lines of every source in a layer folder.
std::vector<Edge> includeEdges(const QString& root, const std::vector<Layer>& layers)
{
    // Captures the first folder of a quoted path: "kiss/KissCode.h" gives kiss. A quoted name
    // without a slash and an include in angle brackets do not match. A path starting with ../
    // gives "..", which is no layer and so fails the test.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"/]+)/)"));
    std::vector<Edge> edges;
    for (const Layer& layer : layers) {
        // The layer's name is also its folder under the source root; files in deeper folders count
        // for the same layer.
        QDirIterator files(QDir(root).filePath(layer.name), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                ADD_FAILURE() << "cannot read " << path.toStdString();
            int line = 0;
            // Reads line by line without a preprocessor, so an include inside an #if counts
            // whether or not it is compiled.
            while (!file.atEnd()) {
                ++line;
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
                if (m.hasMatch())
                    edges.push_back({QDir(root).relativeFilePath(path), line, layer.name, m.captured(1)});
            }
        }
    }
    return edges;
}

// A QSet has no fixed order; sorting makes equal sets equal strings, which also read well in a
// failure message.
std::string sorted(const QSet<QString>& names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(QLatin1Char(' ')).toStdString();
}

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without these checks, empty lists would let the loops in the tests pass without
        // comparing anything.
        ASSERT_GT(layers.size(), 5u) << "the layer links did not reach the test";
        ASSERT_FALSE(edges.empty());
    }

    // The three members are initialised in the order they are declared, and the later two read
    // layers, so it has to stay first.
    const std::vector<Layer> layers = readLinks();
    const QMap<QString, QSet<QString>> reach = reachOf(layers);
    const std::vector<Edge> edges = includeEdges(QStringLiteral(KESTRIN_SOURCE_DIR), layers);
};

TEST_F(Layers, EveryIncludeFollowsTheLinks)
{
    for (const Edge& e : edges) {
        EXPECT_TRUE(reach.contains(e.to)) << e.file.toStdString() << ":" << e.line << " includes from \""
                                          << e.to.toStdString() << "/\", which is no layer";
        // A layer is not in its own reach, so includes within one folder are allowed separately.
        EXPECT_TRUE(e.to == e.from || reach[e.from].contains(e.to))
            << e.file.toStdString() << ":" << e.line << ": " << e.from.toStdString() << "/ includes "
            << e.to.toStdString() << "/, which its links do not reach: a layer above it or beside it";
    }
}

TEST_F(Layers, EveryLinkIsIncluded)
{
    for (const Layer& layer : layers) {
        for (const QString& linked : layer.linked) {
            const bool included = std::any_of(edges.begin(), edges.end(), [&](const Edge& e) {
                // Only the layer's own includes count: a link whose headers are used just by other
                // layers fails here, even if it extends the reach.
                return e.from == layer.name && e.to == linked;
            });
            EXPECT_TRUE(included) << layer.name.toStdString() << "/ links " << linked.toStdString()
                                  << "/, which none of its sources includes";
        }
    }
}

// The README's table "How it is built": one row a layer, in the order of the
// links, naming the layer's targets and, among its links, exactly the layers it links.
TEST_F(Layers, ReadmeTableIsTheLinks)
{
    QFile readme(QDir(QStringLiteral(KESTRIN_SOURCE_DIR)).filePath(QStringLiteral("README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    // The name must stand in backquotes with a slash after it, which keeps out the table's
    // heading, its dashes and other tables.
    static const QRegularExpression row(QStringLiteral(R"(^\| `([a-z0-9]+)/` \| ([^|]+) \| ([^|]+) \|)"));
    static const QRegularExpression word(QStringLiteral(R"([a-z0-9_]+)"));
    static const QRegularExpression quoted(QStringLiteral("`([a-z0-9_]+)`"));
    QStringList order;
    while (!readme.atEnd()) {
        const QRegularExpressionMatch m = row.match(QString::fromUtf8(readme.readLine()));
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        // Recorded before the lookup, so a row for an unknown layer also shows in the comparison
        // of the order at the end.
        order.append(name);
        const auto layer = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == name; });
        if (layer == layers.end()) {
            ADD_FAILURE() << "the README's row " << name.toStdString() << "/ is no layer";
            continue;
        }
        for (auto target = quoted.globalMatch(m.captured(2)); target.hasNext();) {
            const QString named = target.next().captured(1);
            EXPECT_TRUE(layer->targets.contains(named))
                << "the README names " << named.toStdString() << " a target of " << name.toStdString() << "/";
        }
        QSet<QString> linked;
        for (auto w = word.globalMatch(m.captured(3)); w.hasNext();) {
            const QString each = w.next().captured(0);
            // The links column may hold ordinary words; only those that are layer names are kept.
            // A layer's name used there in a sentence would therefore count as a link.
            if (reach.contains(each))
                linked.insert(each);
        }
        EXPECT_EQ(sorted(linked), sorted(layer->linked)) << "the README's links of " << name.toStdString() << "/";
    }
    QStringList built;
    for (const Layer& layer : layers)
        built.append(layer.name);
    // Comparing the joined names catches a missing row, a repeated row and a wrong order at once.
    EXPECT_EQ(order.join(' ').toStdString(), built.join(' ').toStdString());
}

} // namespace
