// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrin {

// An INI text held line by line, so that rewriting it keeps comments, keys
// nobody here knows and lines that are not understood, exactly as written.
// Section and key names match without regard to ASCII letter case; values are
// 8-bit text, taken unchanged after the first "=". A line ends in LF, CR LF or CR.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string_view text);
    // The index points into the lines: a copy would point into the original.
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    IniFile(IniFile&&) = default;
    IniFile& operator=(IniFile&&) = default;

    // The first value of the key in any section of that name.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the first value of the key, or adds the key (and the section)
    // in the case given here. Answers whether the text changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    // Lines end in LF whatever they ended in when read.
    std::string text() const;

    // A section header or a key met again, where the first one still counts.
    struct Repeat {
        int line;      // 1 for the first line of the text
        int firstLine; // where the name was first met
        std::string section;
        std::string key; // empty for a repeated section header
    };
    // In the order of the text, as read (lines added later are not counted).
    const std::vector<Repeat>& repeats() const { return repeated; }

private:
    struct Line {
        std::string text; // as written, without its line end
        std::string key;  // empty unless the line is a Key=Value entry
        std::string value;
    };
    struct Section {
        std::string name;
        bool headed = false; // false for the lines before the first header
        std::string header;
        std::list<Line> lines; // a list, so the index's pointers survive insertions
    };

    const Line* findLine(std::string_view section, std::string_view key) const;
    Line* findLine(std::string_view section, std::string_view key);
    Section* findSection(std::string_view section);
    void addToIndex(std::string_view section, Line& line);

    std::deque<Section> sections{Section{}};
    std::vector<Repeat> repeated;
    // The first line of each key, by section and key folded to lower case: the
    // settings load and save look up every key of the store once each.
    std::unordered_map<std::string, Line*> index;
};

// Text without the blanks and tabs around it, as names and numbers are read.
std::string_view trimmedBlanks(std::string_view text);
// Equal without regard to ASCII letter case, as names are matched.
bool sameName(std::string_view a, std::string_view b);
// A value as a Windows profile reader gives it: without the blanks around it,
// and without one pair of surrounding quotes (" or ').
std::string_view profileValue(std::string_view value);

// A path as the file system's 8-bit name, as messages tell it, and such a name as a path.
std::string fileName(const QString& path);
QString pathOf(const std::string& bytes);

// The whole file as bytes; nullopt when there is no such file.
// Throws a Failure when the file exists but cannot be read.
std::optional<std::string> readTextFile(const QString& path);

// The disk that holds the folder has no room left for a file: a failed write
// is then told as a full disk, not as a matter of permissions.
bool onFullDisk(const QString& folder);

} // namespace kestrin
