// The handles of the window's objects, shared by the log view and the main window. Start-up
// creates each once, before the message loop runs, and none is ever released: they live exactly as
// long as the process. Null until created.
#pragma once

#include <windows.h>

namespace zelvo::ui {

inline constexpr int kButtonId = 101;
inline constexpr int kEditId = 102;

inline HWND hButton = nullptr;   // the start button
inline HWND hEdit = nullptr;     // the read-only log
inline HFONT hFont = nullptr;    // for both controls
inline HBRUSH hBrush = nullptr;  // the log's white background

}  // namespace zelvo::ui
