// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors/LogFailures.h"

#include "base/UserMessages.h"

#include <QFile>

#include <iostream>
#include <utility>

namespace kestrin {

// Only the last cause is kept for each file: causes A, A, B, A with no working write between them
// give three messages.
void LogFailures::failed(File file, const QString& path, const QString& cause)
{
    QString& last = reported[index(file)];
    if (last == cause)
        return;
    // Stored before the message goes out, so the same failure arriving while show() runs is not
    // told again.
    last = cause;
    const auto [name, lost] = [file]() -> std::pair<const char*, const char*> {
        switch (file) {
        case File::DailyLog: return {"The daily log ", "frames are not logged"};
        case File::IGateLog: return {"The IGate log ", "the IGate's counts are not logged"};
        case File::ErrorLog: break;
        }
        return {"The error log ", "failure reports are lost"};
    }();
    const std::string what = name + path.toStdString() + " cannot be written (" + cause.toStdString() + "): " + lost +
                             " until it can.";
    const std::string text = what + " Check that the folder can be written by this user and that its disk has "
                                    "free space.";
    if (messages)
        messages->show("Kestrin", text, UserMessages::Icon::Exclamation);
    else
        std::cerr << "Kestrin: " << text << '\n' << std::flush;
}

QString appendWhole(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // Unbuffered, so a full disk shows up in write() itself and not at a later flush.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 before = file.size();
    const auto total = static_cast<qint64>(bytes.size());
    qint64 written = 0;
    // Short writes are retried until one fails, so that the error that stopped them is known.
    while (written < total) {
        const qint64 step = file.write(bytes.data() + written, total - written);
        // Zero counts as a failure too, or the loop could spin without progress.
        if (step <= 0)
            break;
        written += step;
    }
    if (written == total)
        return {};
    // Taken before resize(), which can replace the error text.
    const QString cause = file.errorString();
    // Cuts off the partial record: if 40 of 120 bytes reached a 500-byte file, it goes from 540
    // back to 500.
    file.resize(before);
    return cause;
}

} // namespace kestrin
