#include "ui/run_control.h"

#include <windows.h>

#include <system_error>
#include <thread>
#include <utility>

#include "ui/controls.h"
#include "ui/log_view.h"

namespace zelvo::ui {

void startDetectTask() {
  startDetectTask([](const LogSink& log) { classificationRun(log); });
}

void startDetectTask(DetectRun run) {
  EnableWindow(hButton, FALSE);
  clearLog();
  appendLog("🚀 开始进行标准的 RFC 3489 NAT 类型检测...");
  // Detached: the GUI thread never waits for a run. Closing the window ends the process without
  // waiting for it either, wherever the run happens to be.
  try {
    std::thread([run = std::move(run)] {
      run(appendLog);
      EnableWindow(hButton, TRUE);
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no run: the button must not stay disabled for a run that never started.
    EnableWindow(hButton, TRUE);
  }
}

}  // namespace zelvo::ui
