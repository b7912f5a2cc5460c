// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "errors/EnhancedErrors_Module.h"

#include <string>
#include <string_view>
#include <utility>

namespace kestrin {

// The traced procedures of one module: binds the error stack, where failures
// go and the module name the log shows, so a procedure names only itself.
class Tracer {
public:
    Tracer(ErrorStack& stack, FailureHandler& failures, std::string module)
        : stack(stack), failures(failures), module(std::move(module)) {}

    // Runs a traced procedure's body: a failure is reported under its record
    // and the procedure is left, so nothing escapes to the event loop.
    template <class Body>
    void run(std::string_view procedure, Body&& body) const
    {
        TracedProcedure guard(stack, module, procedure);
        try {
            body();
        } catch (const std::exception& failure) {
            failures.HandleError(failure);
        }
    }

    // The same for a procedure that answers a value: onFailure when its body fails.
    template <class T, class Body>
    T run(std::string_view procedure, T onFailure, Body&& body) const
    {
        TracedProcedure guard(stack, module, procedure);
        try {
            return body();
        } catch (const std::exception& failure) {
            failures.HandleError(failure);
        }
        return onFailure;
    }

    // One step whose failure is reported and passed over (see continueOnFailure).
    template <class Step>
    void passOver(Step&& step) const
    {
        continueOnFailure(failures, std::forward<Step>(step));
    }

    FailureHandler& handler() const { return failures; }

private:
    ErrorStack& stack;
    FailureHandler& failures;
    std::string module;
};

} // namespace kestrin
