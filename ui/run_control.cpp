#include "ui/run_control.h"

#include <windows.h>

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
  std::thread([run = std::move(run)] {
    run(appendLog);
    EnableWindow(hButton, TRUE);
  }).detach();
}

}  // namespace zelvo::ui
