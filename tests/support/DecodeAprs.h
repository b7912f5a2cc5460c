// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace kestrin::test {

// Dire Wolf's reader of APRS, as a map reads what the station sends: each
// information field a frame of its own, in order, so that telemetry's
// definitions come before the values they name.
inline std::string decodeAprs(const std::vector<std::string>& infos)
{
    QProcess decoder;
    decoder.start(QStringLiteral("decode_aprs"), {});
    if (!decoder.waitForStarted())
        return {};
    for (const std::string& info : infos)
        decoder.write(QByteArray::fromStdString("QQ1DG-1>APZKES,WIDE2-1:" + info + "\n"));
    decoder.closeWriteChannel();
    decoder.waitForFinished();
    // Its colours are terminal escapes.
    return QString::fromUtf8(decoder.readAllStandardOutput())
        .remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]")))
        .toStdString();
}

} // namespace kestrin::test
