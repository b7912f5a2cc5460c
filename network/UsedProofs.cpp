// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/UsedProofs.h"

#include "errors/EnhancedErrors_Module.h"

#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>

namespace kestrin {

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void UsedProofs::load(int64_t minute)
{
    // The old memory goes first, so with an empty path or no file yet the load ends with no used
    // proofs.
    used.clear();
    if (file.isEmpty() || !QFile::exists(file))
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        // Set before the throw, so that a caller that catches the Failure and runs on still gets
        // the reason from doubt(). A load at minute 100 gives doubt for minutes 100 to 104.
        doubtedUntil = minute + MemoryMinutes;
        doubtReason = "the proofs used before the start could not be read from " + local(file) + " (" +
                      in.errorString().toStdString() + ")";
        throw Failure(Failure::PathFileAccess, "Path/File access error: " + doubtReason +
                                                   ", so no remote command is obeyed for " +
                                                   std::to_string(MemoryMinutes) + " minutes");
    }
    // "MINUTE PROOF" lines; anything else is no proof.
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QByteArrayList fields = line.trimmed().split(' ');
        bool number = false;
        const qlonglong at = fields.size() == 2 ? fields[0].toLongLong(&number) : 0;
        // The same bound as in keep(): a proof used at minute 100 still counts at 104 and is gone
        // at 105.
        if (number && at > minute - MemoryMinutes)
            used.emplace(fields[1].toStdString(), at);
    }
}

std::string UsedProofs::doubt(int64_t minute) const
{
    return minute < doubtedUntil ? doubtReason : std::string();
}

void UsedProofs::keep(const std::string& proof, int64_t minute)
{
    // The work is done on a copy that replaces the member only after the commit, so a throw on the
    // way leaves the memory as it was.
    std::map<std::string, int64_t> kept = used;
    std::erase_if(kept, [&](const auto& entry) { return entry.second <= minute - MemoryMinutes; });
    // A proof already in the map keeps its earlier minute.
    kept.emplace(proof, minute);
    if (!file.isEmpty()) {
        QByteArray text;
        for (const auto& [each, at] : kept)
            text += QByteArray::number(static_cast<qlonglong>(at)) + ' ' + QByteArray::fromStdString(each) + '\n';
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
        // leaves the previous file whole.
        QSaveFile out(file);
        // Owner only, as Kestrin.ini with its key: the file tells when commands were given.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            out.write(text) != text.size() || !out.commit())
            throw Failure(Failure::PathFileAccess, "Path/File access error: " + local(file) + ": " +
                                                       out.errorString().toStdString());
    }
    used = std::move(kept);
}

} // namespace kestrin
