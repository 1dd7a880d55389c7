// The log: the run's only output. It keeps the current run's lines as one text and mirrors that
// text into the read-only edit control, scrolled to the last line.
#pragma once

#include <string>

namespace zelvo::ui {

// The current run's log, every line ending in CR LF. Empty until the first line.
extern std::string logText;

// Adds `line` (UTF-8, no terminator; it may begin with CR LF to leave an empty line above it) and
// shows the whole log in the control. Callable from the GUI thread or the run's task, never from
// both at once: the button stays disabled while a run's task exists, and the GUI thread appends
// only before it starts one. That ordering is why `logText` needs no lock.
void appendLog(const std::string& line);

// Forgets the previous run's lines. The control keeps showing them until the next appendLog.
void clearLog();

}  // namespace zelvo::ui
