// The main window: one start button above one read-only log.
#pragma once

#include <windows.h>

namespace zelvo::ui {

inline constexpr wchar_t kWindowClass[] = L"NATDetectWinClass";

// Creates the font, the brush, the window class, the window and its two controls, on the calling
// thread, which from then on is the GUI thread. Returns the main window.
HWND createMainWindow();

// Serves the window's messages on the GUI thread until GetMessageW returns 0; then gives 0, the
// process's exit status. In practice it never returns: closing the window ends the process.
int runMessageLoop();

// Start-up and message loop: the whole life of the GUI thread.
int runMainWindow();

// Lays out the controls on resizing, starts a run on a click of the button, paints the log white,
// and ends the process, with status 0, when the window is destroyed.
LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace zelvo::ui
