// The program's own main window, created once per test process on the test's main thread, which
// thereby becomes the GUI thread; and ways to look at it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace zelvo::test {

// Created by the first call; the same window after that.
HWND mainWindow();

// Serves this thread's messages (among them the window calls a run's task makes) until `done`
// holds or `limit` passes; tells which.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// Serves this thread's messages for `time`.
void pumpFor(std::chrono::milliseconds time);

// A control's text, as UTF-8.
std::string windowText(HWND window);

// A control's place in its parent's client area.
struct Placement {
  int x, y, width, height;
  bool operator==(const Placement&) const = default;
};
Placement placementOf(HWND control);

inline void PrintTo(const Placement& p, std::ostream* out) {
  *out << "{x " << p.x << ", y " << p.y << ", " << p.width << " x " << p.height << "}";
}

}  // namespace zelvo::test
