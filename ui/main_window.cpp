#include "ui/main_window.h"

#include <commctrl.h>

#include <cstdint>

#include "ui/controls.h"
#include "ui/run_control.h"

namespace zelvo::ui {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kMargin = 16;
constexpr int kButtonHeight = 42;
constexpr int kLogTop = 72;  // below the button, with a margin
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;

// Both controls span the width less the side margins; the log fills the height down to the bottom
// margin. Signed arithmetic: a client area narrower than the margins gives a negative size (which
// the window system takes as zero) instead of a huge one.
void layOut(int width, int height) {
  MoveWindow(hButton, kMargin, kMargin, width - 2 * kMargin, kButtonHeight, TRUE);
  MoveWindow(hEdit, kMargin, kLogTop, width - 2 * kMargin, height - kLogTop - kMargin, TRUE);
}

}  // namespace

HWND createMainWindow() {
  InitCommonControls();
  hBrush = CreateSolidBrush(kWhite);
  // Height 18 is the cell height (a positive value), not the character height.
  hFont = CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Microsoft YaHei");

  // No cursor, icon or menu of its own; the dialog-face colour behind the controls.
  static_assert(sizeof(WNDCLASSEXW) == 80);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXW);
  windowClass.lpfnWndProc = wndProc;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);

  // Visible from creation; the WM_SIZE messages of creation arrive before the controls exist and
  // move nothing, so the controls start at the geometry given here.
  HWND hwndMain =
      CreateWindowExW(0, kWindowClass, L"Zelvo NAT 类型检测工具", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                      100, 100, 580, 480, nullptr, nullptr, nullptr, nullptr);
  hButton = CreateWindowExW(
      0, L"BUTTON", L"▶ 开始检测 NAT 类型", kButtonStyle, kMargin, kMargin, 532, kButtonHeight,
      hwndMain, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
  hEdit = CreateWindowExW(0, L"EDIT", nullptr, kEditStyle, kMargin, kLogTop, 532, 350, hwndMain,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
  SendMessageW(hButton, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
  SendMessageW(hEdit, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
  return hwndMain;
}

int runMessageLoop() {
  // No TranslateMessage: the window takes no typed text. GetMessageW's -1 (an invalid argument,
  // impossible here) is dispatched like any message rather than ending the program.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) != 0)
    DispatchMessageW(&msg);
  return 0;
}

int runMainWindow() {
  createMainWindow();
  return runMessageLoop();
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Not ExitProcess: it runs DLL detach code after the run's thread has been killed, possibly
      // while that thread held a lock the detach code needs (inside the resolver, say). A run in
      // progress is simply abandoned, socket and all.
      TerminateProcess(GetCurrentProcess(), 0);
      return 0;
    case WM_SIZE: {
      const auto size = static_cast<std::uint32_t>(lParam);
      const int width = LOWORD(size);
      const int height = HIWORD(size);
      if (width > 0 && height > 0)
        layOut(width, height);  // not when minimised
      return 0;
    }
    case WM_COMMAND:
      // The whole wParam: control 101 with notification 0, a click. Other notifications and
      // other controls do nothing.
      if (wParam == static_cast<WPARAM>(kButtonId))
        startDetectTask();
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:  // what a read-only edit control asks
      SetBkColor(reinterpret_cast<HDC>(wParam), kWhite);
      return reinterpret_cast<LRESULT>(hBrush);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace zelvo::ui
