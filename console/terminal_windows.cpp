#include <windows.h>

#include <atomic>

#include "console/terminal.h"

namespace zelvo {

namespace {

std::atomic<bool> stopAsked{false};
HANDLE handled = nullptr;  // set once the partial result is written

// Runs on a thread of its own. Ctrl+C and Ctrl+Break only ask; for a closing window, logoff or
// shutdown Windows ends the process as soon as this returns, so it waits (within the few seconds
// Windows allows) until the partial result is out.
BOOL WINAPI onControl(DWORD event) {
  stopAsked.store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
    return TRUE;
  if (handled != nullptr)
    WaitForSingleObject(handled, 4000);
  return TRUE;
}

}  // namespace

void watchForStop() {
  handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

bool stopRequested() {
  return stopAsked.load();
}

void stopHandled() {
  if (handled != nullptr)
    SetEvent(handled);
}

bool errorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace zelvo
