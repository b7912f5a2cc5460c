// SPDX-License-Identifier: GPL-3.0-or-later
// The sample Kestrin.ini, the man page and the README state each number's range
// as the settings table has it: a range changed in one place shows here.
#include "config/SettingsTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

using namespace kestrin;

namespace {

QString document(const char* path)
{
    QFile file(QStringLiteral(KESTRIN_SOURCE_DIR "/") + QString::fromLatin1(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

QString rangeText(const NumericKey& key, const QString& minus)
{
    auto number = [&](int64_t n) { return (n < 0 ? minus : QString()) + QString::number(n < 0 ? -n : n); };
    return number(key.low) + QStringLiteral(" to ") + number(key.high);
}

// Each numeric key set in the sample, commented out or not, has its range in the comment above it.
TEST(DocumentedRanges, SampleStatesEachKeysRange)
{
    const QStringList lines = document("packaging/Kestrin.ini").split(u'\n');
    int checked = 0;
    for (const NumericKey& key : NumericKeys) {
        const QRegularExpression set(QStringLiteral("^;?%1%2=").arg(QRegularExpression::escape(key.key),
                                                                  key.table ? QStringLiteral(" [0-9]+") : QString()));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            if (!set.match(lines[n]).hasMatch())
                continue;
            QString comment;
            for (qsizetype above = n - 1; above >= 0 && lines[above].startsWith(u';') &&
                                          !set.match(lines[above]).hasMatch();
                 --above)
                comment.prepend(lines[above] + u' ');
            // A key set just below a key of the same comment shares it.
            EXPECT_TRUE(comment.contains(rangeText(key, QStringLiteral("-"))) ||
                        lines.mid(n - 1, 1).join("").contains(u'='))
                << key.key << ": the sample's comment above line " << n + 1 << " does not say "
                << rangeText(key, QStringLiteral("-")).toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Each numeric key has a man page entry, and the entry states its range.
TEST(DocumentedRanges, ManPageStatesEveryKeysRange)
{
    const QString page = document("packaging/kestrin.1");
    const QStringList entries = page.split(QRegularExpression(QStringLiteral("\n\\.(TP|SH|SS|PP)\n")));
    for (const NumericKey& key : NumericKeys) {
        // The entry's tag is its first line: the key as a word of it.
        const QRegularExpression tag(QStringLiteral("(^|[ \"])%1([ =\"]|$)").arg(QRegularExpression::escape(key.key)));
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const QString& e) { return tag.match(e.section(u'\n', 0, 0)).hasMatch(); });
        ASSERT_NE(entry, entries.end()) << key.key << " has no entry in the man page";
        const QString body = QString(*entry).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        EXPECT_TRUE(body.contains(rangeText(key, QStringLiteral("-"))))
            << key.key << ": its man page entry does not say " << rangeText(key, QStringLiteral("-")).toStdString()
            << "\n" << entry->toStdString();
    }
}

// Wherever the README gives a key's range ("`MaxHops=N` (0 to 7" or "`Dupe` 0 to 60"), it is the table's.
TEST(DocumentedRanges, ReadmeStatesTheTablesRanges)
{
    const QString readme = document("README.md");
    const QRegularExpression stated(QStringLiteral("`(\\w+)(=[^`]*)?` \\(?(-?[0-9]+) to (-?[0-9]+)"));
    int checked = 0;
    for (auto match = stated.globalMatch(readme); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const auto key = std::ranges::find_if(NumericKeys, [&](const NumericKey& k) {
            return QLatin1String(k.key) == m.captured(1);
        });
        if (key == NumericKeys.end())
            continue;
        EXPECT_EQ(m.captured(3) + " to " + m.captured(4), rangeText(*key, QStringLiteral("-")))
            << "README: " << m.captured(0).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
