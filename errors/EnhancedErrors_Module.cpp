#include "errors/EnhancedErrors_Module.h"

#include "base/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrin {

namespace {
constexpr int32_t StyleAbortRetryIgnore = 18;
constexpr int DecisionNextStatement = 1;
constexpr size_t SequenceShown = 5;
}

void ErrorStack::EnterProcedure(std::string_view module, std::string_view procedure)
{
    class_Error record;
    record.ProcName = procedure;
    record.LevelCascade = static_cast<int16_t>(stack.size() + 1);
    record.FormCaption = module;
    stack.push_back(std::move(record));
}

void ErrorStack::TraceEntry(const std::string& comment, int32_t style)
{
    if (stack.empty())
        return;
    class_Error& top = stack.back();
    top.Comment = comment;
    top.NeedMessageBox = false;
    top.Details = true;
    top.Parametres = style;
}

void ErrorStack::LeaveProcedure(std::string_view)
{
    if (!stack.empty())
        stack.pop_back();
}

TracedProcedure::TracedProcedure(ErrorStack& stack, std::string_view module, std::string_view procedure)
    : stack(stack), procedure(procedure)
{
    stack.EnterProcedure(module, procedure);
    stack.TraceEntry("Entry " + std::string(module) + " | " + this->procedure, StyleAbortRetryIgnore);
}

TracedProcedure::~TracedProcedure()
{
    stack.LeaveProcedure(procedure);
}

QString ErrorLog::path() const
{
    return QDir(folder).filePath(QStringLiteral("LogError.Log"));
}

int ErrorLog::HandleError(const std::exception& failure)
{
    int32_t number = Failure::InvalidCall;
    int32_t line = 0;
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) {
        number = known->number;
        line = known->line;
    }

    const std::string title = "Error N\xB0 " + std::string(number < 0 ? "-" : " ") + std::to_string(number < 0 ? -int64_t(number) : number);
    std::string report = "< " + std::string(failure.what()) + " >";

    const auto& records = stack.records();
    const class_Error* top = records.empty() ? nullptr : &records.back();
    if (top && top->Details) {
        report += "\n\nComment :\n\t" + top->Comment + "\n\n";
        report += "Error Localisation :\n";
        if (!top->FormCaption.empty())
            report += "\tForm caption : " + top->FormCaption + "\n";
        if (!top->ProcName.empty())
            report += "\tProcedure : " + top->ProcName + "\n";
        if (line > 0)
            report += "\tLine :\t\t" + std::to_string(line) + "\n";
        report += "\nCalling sequence  :\n";
        size_t first = 0;
        if (records.size() >= SequenceShown) {
            report += "\t. . . \n";
            first = records.size() - SequenceShown;
        }
        for (size_t i = first; i < records.size(); ++i)
            report += "\t" + std::to_string(records[i].LevelCascade) + " : " + records[i].ProcName + "\n";
    }

    const std::string when = clock.now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
    AppendErrorLog(when + " " + title + " " + report);
    return DecisionNextStatement;
}

void ErrorLog::AppendErrorLog(const std::string& text)
{
    // A log that cannot be written loses the report; it must never fail its caller.
    const QString file = path();
    if (QFileInfo(file).size() > MaxLogSize)
        QFile::remove(file);
    const QString cause = appendWhole(file, text + "\r\n");
    if (cause.isEmpty())
        failures.worked(LogFailures::File::ErrorLog);
    else
        failures.failed(LogFailures::File::ErrorLog, file, cause);
}

} // namespace kestrin
