// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <string>

namespace kestrin {

// The proofs of the remote commands obeyed lately, by the minute each was
// obeyed. Kept in a file of their own, so that a restart does not make a
// heard proof good again.
class UsedProofs {
public:
    static constexpr int MemoryMinutes = 5; // how long a used proof is remembered

    // An empty path keeps them in memory only (a dry run).
    explicit UsedProofs(QString path = {}) : file(std::move(path)) {}

    // Reads what an earlier run kept. Throws a Failure when the file is there
    // but cannot be read; every proof is then doubted for the memory's length.
    void load(int64_t minute);
    bool contains(const std::string& proof) const { return used.contains(proof); }
    // Why no proof can be trusted at this minute; empty when one can.
    std::string doubt(int64_t minute) const;
    // Remembers the proof and writes the file, before the command is obeyed;
    // the proofs that are past their memory are dropped. Throws a Failure when
    // the file cannot be written, and the proof is not kept then.
    void keep(const std::string& proof, int64_t minute);

private:
    QString file;
    std::map<std::string, int64_t> used;
    int64_t doubtedUntil = INT64_MIN; // while the kept proofs are unknown
    std::string doubtReason;
};

} // namespace kestrin
