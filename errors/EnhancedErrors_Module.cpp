// SPDX-License-Identifier: GPL-3.0-or-later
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

std::string timeText(const Clock& clock)
{
    return clock.now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
}
} // namespace

// Reuses the record at depth and grows the vector only when none is left. Growth can move the
// records, so a span from records() must not be kept across an entry.
void ErrorStack::EnterProcedure(std::string_view module, std::string_view procedure)
{
    if (depth == stack.size())
        stack.emplace_back();
    class_Error& record = stack[depth++];
    // A reused record still holds what its last procedure left there, so every field is reset or
    // overwritten here.
    record.ErrorNumber = 0;
    record.ErrorName.clear();
    // A record's room is nearly always taken again by the same module, often by the same procedure.
    if (record.ProcName != procedure)
        record.ProcName.assign(procedure);
    record.Comment.clear();
    record.EntryComment = false;
    record.NeedMessageBox = false;
    // depth has already been raised, so the outermost procedure gets level 1.
    record.LevelCascade = static_cast<int16_t>(depth);
    if (record.FormCaption != module)
        record.FormCaption.assign(module);
    record.Details = false;
    record.Parametres = 0;
}

void ErrorStack::TraceEntry(const std::string& comment, int32_t style)
{
    // With no active procedure, top() would index before the first record.
    if (depth == 0)
        return;
    top().Comment = comment;
    top().EntryComment = false;
    traceDetails(style);
}

void ErrorStack::traceDetails(int32_t style)
{
    class_Error& record = top();
    record.NeedMessageBox = false;
    record.Details = true;
    record.Parametres = style;
}

// Only the depth drops; the record and its texts stay for the next entry. The name is not
// compared, so procedures must leave in the reverse order of entering.
void ErrorStack::LeaveProcedure(std::string_view)
{
    if (depth > 0)
        --depth;
}

TracedProcedure::TracedProcedure(ErrorStack& stack, std::string_view module, std::string_view procedure)
    : stack(stack), procedure(procedure)
{
    stack.EnterProcedure(module, procedure);
    // Has to follow EnterProcedure, which clears this flag.
    stack.top().EntryComment = true; // TraceEntry("Entry module | procedure")
    stack.traceDetails(StyleAbortRetryIgnore);
}

TracedProcedure::~TracedProcedure()
{
    stack.LeaveProcedure(procedure);
}

QString ErrorLog::path() const
{
    return QDir(folder).filePath(QStringLiteral("LogError.Log"));
}

std::string failureReport(const ErrorStack& stack, const std::exception& failure)
{
    // An exception that is not a Failure is reported as number 5, without a line.
    int32_t number = Failure::InvalidCall;
    int32_t line = 0;
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) {
        number = known->number;
        line = known->line;
    }

    // Widened to 64 bits before negating, since the lowest int32_t has no positive counterpart. 13
    // is printed after two blanks, -13 after one blank and its sign.
    const std::string title = "Error N\xB0 " + std::string(number < 0 ? "-" : " ") + std::to_string(number < 0 ? -int64_t(number) : number);
    std::string report = title + " < " + std::string(failure.what()) + " >";

    const auto& records = stack.records();
    const class_Error* top = records.empty() ? nullptr : &records.back();
    // Without an active record that has details, the report is the title alone.
    if (top && top->Details) {
        const std::string comment =
            top->EntryComment ? "Entry " + top->FormCaption + " | " + top->ProcName : top->Comment;
        report += "\n\nComment :\n\t" + comment + "\n\n";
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
            // With 7 records first is 2, so levels 3 to 7 are listed, innermost last.
            first = records.size() - SequenceShown;
        }
        for (size_t i = first; i < records.size(); ++i)
            report += "\t" + std::to_string(records[i].LevelCascade) + " : " + records[i].ProcName + "\n";
    }
    return report;
}

int ErrorLog::HandleError(const std::exception& failure)
{
    // Tracer::run calls this before its guard is destroyed, so the failing procedure is still the
    // top record.
    AppendErrorLog(timeText(clock) + " " + failureReport(stack, failure));
    return DecisionNextStatement;
}

void ErrorLog::AppendNotice(const std::string& text)
{
    AppendErrorLog(timeText(clock) + " " + text);
}

void ErrorLog::AppendErrorLog(const std::string& text)
{
    // A log that cannot be written loses the report; it must never fail its caller.
    const QString file = path();
    // The old log is dropped whole, not trimmed. The check comes before the write, so the file can
    // pass the limit by one record; a missing file has size 0.
    if (QFileInfo(file).size() > MaxLogSize)
        QFile::remove(file);
    const QString cause = appendWhole(file, text + "\r\n");
    if (cause.isEmpty())
        failures.worked(LogFailures::File::ErrorLog);
    else
        failures.failed(LogFailures::File::ErrorLog, file, cause);
}

} // namespace kestrin
