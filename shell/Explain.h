// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrin {

// One frame of an --explain file.
struct ExplainFrame {
    int line = 0; // 1-based, of its first line
    std::optional<std::string> time; // "HH:mm:ss", when the line gives one
    std::string From, To, Via, Data;
    int Port = 1;
};

// The frames of the file's text: "[@HH:MM:SS ]SRC>DST[,PATH]:data" lines and
// the daily log's line pairs; blank lines and "#" comments are passed over.
// Answers the frames, or the number of the first line that is neither.
struct ExplainInput {
    std::vector<ExplainFrame> frames;
    int badLine = 0; // 0: all read
};
ExplainInput readExplainInput(const std::string& text);

// kestrin --explain FILE: each frame through the station's own handler, with
// the settings of the store folder, the heard list and the time going on as if
// live, but nothing connected and nothing sent. Prints every frame's outcome
// and the steps that decided it. Answers the exit status: 0, 64 for a line
// that cannot be read, 66 for a file that cannot be.
int runExplain(const QString& file, const QString& storeFolder, std::ostream& out, std::ostream& err);

} // namespace kestrin
