// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include "errors/EnhancedErrors_Module.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <map>
#include <utility>

namespace kestrin {

namespace {

// Splits an INI text into sections of lines and writes it back, with only the lines that were set
// changed. The constructor enters the first line of each key under a header in the index, and
// value and setValue find keys only there. The index holds pointers to the lines in their lists,
// so lines can be added but not removed without leaving it stale. The first section has no header
// and takes the lines before the first one, which gives the parser a section to append to from the
// start.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Bytes outside A to Z pass unchanged, so accented letters match only when written in the same
// case.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The line break between the names keeps section "ab" with key "c" apart from section "a" with key
// "bc".
std::string indexKey(std::string_view section, std::string_view key)
{
    std::string folded;
    folded.reserve(section.size() + key.size() + 1);
    for (char c : section)
        folded += lowerAscii(c);
    folded += '\n'; // no name holds a line break
    for (char c : key)
        folded += lowerAscii(c);
    return folded;
}

// An editor on Windows may start the file with a UTF-8 byte order mark.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Blanks outside the quotes go first, so the quotes stand at the ends; blanks inside them stay.
// The size check keeps a lone quote from counting as both ends.
std::string_view profileValue(std::string_view value)
{
    value = trimmedBlanks(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

IniFile::IniFile(std::string_view text)
{
    // First line of each section name, and of each key by section name, in lower case.
    std::map<std::string, int> sectionLines;
    std::map<std::pair<std::string, std::string>, int> keyLines;
    auto lower = [](std::string_view name) {
        std::string folded(name);
        std::ranges::transform(folded, folded.begin(), lowerAscii);
        return folded;
    };
    int lineNumber = 0;
    bool firstLine = true;
    while (!text.empty()) {
        ++lineNumber;
        // LF, CR LF, or a CR alone as an old Mac editor ends its lines.
        const auto end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        const size_t ending = end == std::string_view::npos     ? 0
                              : text.substr(end).starts_with("\r\n") ? 2
                                                                    : 1;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + ending);

        std::string_view body = trimmedBlanks(line);
        if (firstLine && body.starts_with(ByteOrderMark))
            body = trimmedBlanks(body.substr(ByteOrderMark.size()));
        firstLine = false;

        if (body.starts_with('[')) {
            const auto close = body.find(']');
            if (close != std::string_view::npos) {
                sections.push_back({std::string(trimmedBlanks(body.substr(1, close - 1))), true, std::string(line), {}});
                const auto [first, isNew] = sectionLines.try_emplace(lower(sections.back().name), lineNumber);
                if (!isNew)
                    repeated.push_back({lineNumber, first->second, sections.back().name, {}});
                continue;
            }
        }
        // A comment, a header without "]", a line without "=" or without a key:
        // not understood, kept as it stands.
        Line kept{std::string(line), {}, {}};
        if (!body.starts_with(';') && !body.starts_with('[')) {
            const auto equals = line.find('=');
            if (equals != std::string_view::npos) {
                kept.key = trimmedBlanks(line.substr(0, equals));
                if (!kept.key.empty())
                    kept.value = line.substr(equals + 1);
            }
        }
        Section& current = sections.back();
        if (current.headed && !kept.key.empty()) {
            const auto [first, isNew] = keyLines.try_emplace({lower(current.name), lower(kept.key)}, lineNumber);
            if (!isNew)
                repeated.push_back({lineNumber, first->second, current.name, kept.key});
        }
        Line& added = current.lines.emplace_back(std::move(kept));
        if (current.headed && !added.key.empty())
            addToIndex(current.name, added);
    }
}

void IniFile::addToIndex(std::string_view section, Line& line)
{
    index.emplace(indexKey(section, line.key), &line); // the first line of a key is the one read
}

const IniFile::Line* IniFile::findLine(std::string_view section, std::string_view key) const
{
    const auto found = index.find(indexKey(section, key));
    return found == index.end() ? nullptr : found->second;
}

IniFile::Line* IniFile::findLine(std::string_view section, std::string_view key)
{
    return const_cast<Line*>(std::as_const(*this).findLine(section, key));
}

IniFile::Section* IniFile::findSection(std::string_view section)
{
    for (auto& candidate : sections)
        if (candidate.headed && sameName(candidate.name, section))
            return &candidate;
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    if (const Line* line = findLine(section, key))
        return line->value;
    return std::nullopt;
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break inside a value would start new lines of the file: text
    // taken from a heard frame could then plant keys or sections.
    std::string text(value);
    std::ranges::replace(text, '\r', ' ');
    std::ranges::replace(text, '\n', ' ');

    if (Line* line = findLine(section, key)) {
        // The comparison includes blanks: setting "1" where the file has "Port= 1" counts as a
        // change, and the line is rebuilt as "Port=1".
        if (line->value == text)
            return false;
        line->value = text;
        line->text = line->key + "=" + text;
        return true;
    }

    Section* home = findSection(section);
    if (!home) {
        Section& last = sections.back();
        // A header without lines does not count as a blank ending, so a blank line goes in before
        // the new header. A text that is still empty does, so it does not begin with a blank line.
        const bool endsBlank = last.lines.empty() ? !last.headed : trimmedBlanks(last.lines.back().text).empty();
        if (!endsBlank)
            last.lines.push_back({});
        const std::string name(section);
        home = &sections.emplace_back(Section{name, true, "[" + name + "]", {}});
    }
    // After the section's last non-blank line, so the blank line that parts
    // it from the next section stays where it is.
    auto& lines = home->lines;
    // The search runs backwards, and base() is the place just after the line found; if all lines
    // are blank it is the start of the list.
    const auto lastUsed = std::find_if(lines.rbegin(), lines.rend(),
                                       [](const Line& line) { return !trimmedBlanks(line.text).empty(); });
    Line& added = *lines.insert(lastUsed.base(), Line{std::string(key) + "=" + text, std::string(key), text});
    addToIndex(home->name, added);
    return true;
}

std::string IniFile::text() const
{
    std::string out;
    for (const Section& section : sections) {
        if (section.headed)
            out.append(section.header).push_back('\n');
        for (const Line& line : section.lines)
            out.append(line.text).push_back('\n');
    }
    return out;
}

std::string fileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString pathOf(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::optional<std::string> readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A failed open and a failed read both end here, so neither passes for an empty file.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw Failure(Failure::PathFileAccess, "Path/File access error: " + QFile::encodeName(path).toStdString() +
                                                   ": " + file.errorString().toStdString());
    return bytes.toStdString();
}

bool onFullDisk(const QString& folder)
{
    constexpr qint64 Room = 64 * 1024; // a settings file and its temporary copy
    const QStorageInfo disk(folder);
    // /proc and the like hold no files and show 0 bytes of 0.
    return disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() < Room;
}

} // namespace kestrin
