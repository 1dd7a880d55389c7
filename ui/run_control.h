// Starting a detection run from the window: the button is disabled from the click until the run's
// background task has finished, so at most one run exists at a time.
#pragma once

#include <functional>

#include "detect/classic/classification_run.h"

namespace zelvo::ui {

// The work of one run; it reports each line through the sink it is given.
using DetectRun = std::function<void(const LogSink& log)>;

// Disables the button, starts a fresh log with the start line and hands the classification run
// against the built-in servers to a background task; returns at once. The task enables the button
// again as its last act.
void startDetectTask();

// The same with another run in place of the classification run.
void startDetectTask(DetectRun run);

}  // namespace zelvo::ui
