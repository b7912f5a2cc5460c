// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "errors/LogFailures.h"

#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class Clock;

// A run-time failure with the number and text the error log reports.
class Failure : public std::runtime_error {
public:
    enum Number : int32_t {
        InvalidCall = 5,
        Overflow = 6,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        PathFileAccess = 75,
        InvalidPattern = 93,
        ProtocolError = 440,
    };
    Failure(int32_t number, const std::string& description, int32_t line = 0)
        : std::runtime_error(description), number(number), line(line) {}
    int32_t number;
    int32_t line; // 0 when unknown
};

// The record of one active traced procedure.
struct class_Error {
    int32_t ErrorNumber = 0;
    std::string ErrorName;
    std::string ProcName;
    std::string Comment;
    // Comment is "Entry FormCaption | ProcName": written out only for a report, as nearly every
    // procedure is left without one.
    bool EntryComment = false;
    bool NeedMessageBox = false;
    int16_t LevelCascade = 0;
    std::string FormCaption;
    bool Details = false;
    int32_t Parametres = 0;
};

class ErrorStack {
public:
    void EnterProcedure(std::string_view module, std::string_view procedure);
    void TraceEntry(const std::string& comment, int32_t style);
    void LeaveProcedure(std::string_view procedure);

    std::span<const class_Error> records() const { return {stack.data(), depth}; }

private:
    friend class TracedProcedure;
    class_Error& top() { return stack[depth - 1]; }
    void traceDetails(int32_t style);

    // Every frame enters and leaves a dozen procedures: records past the depth
    // are kept, so their texts keep their room and entering allocates nothing.
    std::vector<class_Error> stack;
    size_t depth = 0;
};

// Where a traced procedure's failure goes: the error log on air, a recorder in a test.
class FailureHandler {
public:
    virtual ~FailureHandler() = default;
    // Reports the failure under the innermost traced procedure; answers the
    // decision code (1: go on with the next statement).
    virtual int HandleError(const std::exception& failure) = 0;
};

// The report of a failure under the innermost record of the stack, with its calling sequence.
std::string failureReport(const ErrorStack& stack, const std::exception& failure);

// Writes failure reports, with the calling sequence, to LogError.Log.
class ErrorLog final : public FailureHandler {
public:
    static constexpr qint64 MaxLogSize = 1024000;

    ErrorLog(const ErrorStack& stack, const Clock& clock, QString folder, LogFailures& failures)
        : stack(stack), clock(clock), folder(std::move(folder)), failures(failures) {}

    int HandleError(const std::exception& failure) override;
    void AppendErrorLog(const std::string& text);
    // A line for the reader of the log that is no failure: the time, then the text.
    void AppendNotice(const std::string& text);

    QString path() const;

private:
    const ErrorStack& stack;
    const Clock& clock;
    QString folder;
    LogFailures& failures;
};

// Entry and exit of a traced procedure; the exit runs on every path out.
class TracedProcedure {
public:
    TracedProcedure(ErrorStack& stack, std::string_view module, std::string_view procedure);
    ~TracedProcedure();
    TracedProcedure(const TracedProcedure&) = delete;
    TracedProcedure& operator=(const TracedProcedure&) = delete;

private:
    ErrorStack& stack;
    std::string_view procedure; // the caller's text, alive for the guard's scope
};

// One step whose failure is reported and passed over, for the places where
// "go on with the next statement" has a defined outcome; also the boundary of
// an untraced handler (socket events, timers), whose failure is reported under
// the innermost traced record, if any.
template <class Step>
void continueOnFailure(FailureHandler& failures, Step&& step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        failures.HandleError(failure);
    }
}

} // namespace kestrin
