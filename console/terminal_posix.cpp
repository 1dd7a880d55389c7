#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "console/terminal.h"

namespace zelvo {

namespace {

std::atomic<bool> stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onStopSignal(int) {
  stopAsked.store(true);
}

}  // namespace

void watchForStop() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
}

bool stopRequested() {
  return stopAsked.load();
}

void stopHandled() {}

bool errorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace zelvo
