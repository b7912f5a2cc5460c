// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kestrin {

class ErrorLog;

// Qt's own warnings go to the error log instead of standard error, where a
// headless user would read them in place of Kestrin's message about the same
// trouble. Fatal messages still end the program, as Qt's own handler does.
// One at a time; Qt's handler returns when it goes.
class QtMessagesToLog {
public:
    explicit QtMessagesToLog(ErrorLog& log);
    ~QtMessagesToLog();
    QtMessagesToLog(const QtMessagesToLog&) = delete;
    QtMessagesToLog& operator=(const QtMessagesToLog&) = delete;
};

} // namespace kestrin
