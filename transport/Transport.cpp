// SPDX-License-Identifier: GPL-3.0-or-later
#include "transport/Transport.h"

#include "errors/EnhancedErrors_Module.h"

namespace kestrin {

// Two helpers for code on the engine link: one raises the error for a send while the link is not
// open, the other writes a received frame to the trace, four lines per frame.
void throwNotOpen()
{
    throw Failure(Failure::ProtocolError, "Wrong protocol or connection state for the requested transaction or request");
}

void traceReceivedFrame(MonitorTrace& trace, int Port, const std::string& Kind, const std::string& From,
                        const std::string& To, int Length, const std::string& Via, const std::string& Data)
{
    const std::string separator(100, '-');
    trace.AddMonitorLine(separator);
    // Length is printed as passed, not measured from Data.
    trace.AddMonitorLine("DecodedF Port{" + std::to_string(Port) + "} Frame[" + Kind + "] <" + From + "> <" + To +
                         "> Len=(" + std::to_string(Length) + ") Via : " + Via);
    trace.AddMonitorLine("Data: " + Data);
    trace.AddMonitorLine(separator);
}

} // namespace kestrin
