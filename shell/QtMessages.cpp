// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/QtMessages.h"

#include "errors/EnhancedErrors_Module.h"

#include <QString>
#include <QThread>
#include <QtGlobal>

#include <stdexcept>

namespace kestrin {

namespace {

// A message handler is a plain function: this is all it can reach.
ErrorLog* target = nullptr;
QtMessageHandler qtHandler = nullptr;
Qt::HANDLE logThread = nullptr; // the error log is not shared with Qt's worker threads

void toLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg || !target || QThread::currentThreadId() != logThread) {
        qtHandler(type, context, message);
        return;
    }
    target->AppendNotice("Qt: " + message.toLocal8Bit().toStdString());
}

} // namespace

QtMessagesToLog::QtMessagesToLog(ErrorLog& log)
{
    if (target)
        throw std::logic_error("only one QtMessagesToLog at a time");
    target = &log;
    logThread = QThread::currentThreadId();
    qtHandler = qInstallMessageHandler(toLog);
}

QtMessagesToLog::~QtMessagesToLog()
{
    qInstallMessageHandler(qtHandler);
    target = nullptr;
}

} // namespace kestrin
