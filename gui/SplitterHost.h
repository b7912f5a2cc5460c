// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace kestrin {

class ErrorLog;

// Creates the control "Varnock.Splitter" from the varnock plugin on the host
// window. Without the plugin a plain stand-in with the same Child1/Child2
// properties divides the host's panes evenly, and the error log names the
// missing library. The host gives the panes with setProperty("Child1", ...)
// and places the returned control from its own resize handling.
QWidget* createSplitter(QWidget* host, ErrorLog& log);

} // namespace kestrin
