#include "ui/log_view.h"

#include <windows.h>

#include "detect/base/text_utf16.h"
#include "ui/controls.h"

namespace zelvo::ui {

std::string logText;

void appendLog(const std::string& line) {
  logText += line;
  logText += "\r\n";
  // The whole text each time rather than appending to the control: a run writes about ten lines,
  // and the control can then never drift from logText. From the run's task both calls are carried
  // over to the GUI thread, which must keep its message loop running.
  SetWindowTextW(hEdit, toUtf16(logText).c_str());
  SendMessageW(hEdit, WM_VSCROLL, SB_BOTTOM, 0);
}

void clearLog() {
  logText.clear();
}

}  // namespace zelvo::ui
