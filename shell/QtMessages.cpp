#include "shell/QtMessages.h"

#include "errors/EnhancedErrors_Module.h"

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace kestrin {

namespace {

// A message handler is a plain function: this is all it can reach.
ErrorLog* target = nullptr;
QtMessageHandler qtHandler = nullptr;

void toLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg || !target) {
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
    qtHandler = qInstallMessageHandler(toLog);
}

QtMessagesToLog::~QtMessagesToLog()
{
    qInstallMessageHandler(qtHandler);
    target = nullptr;
}

} // namespace kestrin
