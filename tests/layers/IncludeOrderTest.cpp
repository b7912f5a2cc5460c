// SPDX-License-Identifier: GPL-3.0-or-later
// Every #include "folder/..." of a layer's sources points to its own layer or
// one below it, in the order the build adds them.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

const QStringList Layers = QString::fromLatin1(KESTRIN_LAYERS).split(QLatin1Char(' '), Qt::SkipEmptyParts);

struct Edge {
    QString file; // relative to the source root
    int line;
    QString from, to;
};

// The project's own #include "folder/..." lines of every source in a layer folder.
std::vector<Edge> includeEdges(const QString& root)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"/]+)/)"));
    std::vector<Edge> edges;
    for (const QString& layer : Layers) {
        QDirIterator files(QDir(root).filePath(layer), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                ADD_FAILURE() << "cannot read " << path.toStdString();
            int line = 0;
            while (!file.atEnd()) {
                ++line;
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
                if (m.hasMatch())
                    edges.push_back({QDir(root).relativeFilePath(path), line, layer, m.captured(1)});
            }
        }
    }
    return edges;
}

TEST(IncludeOrder, EveryIncludePointsDownTheLayers)
{
    ASSERT_GT(Layers.size(), 5) << "the layer list did not reach the test";
    const std::vector<Edge> edges = includeEdges(QStringLiteral(KESTRIN_SOURCE_DIR));
    ASSERT_FALSE(edges.empty());
    for (const Edge& e : edges) {
        const qsizetype to = Layers.indexOf(e.to);
        EXPECT_NE(to, -1) << e.file.toStdString() << ":" << e.line << " includes from \"" << e.to.toStdString()
                          << "/\", which is no layer";
        EXPECT_LE(to, Layers.indexOf(e.from))
            << e.file.toStdString() << ":" << e.line << ": " << e.from.toStdString() << "/ includes "
            << e.to.toStdString() << "/, a layer above it";
    }
}

} // namespace
