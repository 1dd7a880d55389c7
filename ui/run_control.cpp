#include "ui/run_control.h"

#include <windows.h>

#include <utility>

#include "detect/base/detached_thread.h"
#include "detect/text/wording.h"
#include "ui/controls.h"
#include "ui/log_view.h"

namespace zelvo::ui {

void startDetectTask() {
  startDetectTask([](const LogSink& log) { classificationRun(log); });
}

void startDetectTask(DetectRun run) {
  EnableWindow(hButton, FALSE);
  clearLog();
  appendLog(say(Message(MessageId::ClassicStart), wording::windowChinese));
  // Detached: the GUI thread never waits for a run. Closing the window ends the process without
  // waiting for it either, wherever the run happens to be.
  const Error noThread = startDetachedThread([run = std::move(run)] {
    // The window speaks Chinese only (so the English table is not linked into it): each line is
    // worded on the run's task, as it is written.
    run([](const Message& line) { appendLog(say(line, wording::windowChinese)); });
    EnableWindow(hButton, TRUE);
  });
  // No thread, no run: the button must not stay disabled for a run that never started.
  if (noThread.failed())
    EnableWindow(hButton, TRUE);
}

}  // namespace zelvo::ui
