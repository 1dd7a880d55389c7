// The main window as start-up leaves it, and what its window procedure does with each message.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "detect/base/text_utf16.h"
#include "tests/gui/window_fixture.h"
#include "ui/controls.h"
#include "ui/log_view.h"
#include "ui/main_window.h"

namespace zelvo::test {
namespace {

using ui::hBrush;
using ui::hButton;
using ui::hEdit;
using ui::hFont;
using ui::wndProc;

const std::string kStartLine = "🚀 开始进行标准的 RFC 3489 NAT 类型检测...";

LRESULT sizeTo(int width, int height) {
  return wndProc(mainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

TEST(StartUp, ShowsTitledWindowWithButtonAboveReadOnlyLog) {
  const HWND window = mainWindow();
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_STREQ(className, L"NATDetectWinClass");
  EXPECT_EQ(windowText(window), "Zelvo NAT 类型检测工具");
  EXPECT_TRUE(IsWindowVisible(window));

  EXPECT_EQ(GetDlgItem(window, 101), hButton);
  EXPECT_EQ(GetDlgItem(window, 102), hEdit);
  EXPECT_EQ(windowText(hButton), "▶ 开始检测 NAT 类型");
  EXPECT_TRUE(IsWindowEnabled(hButton));
  const auto editStyle = static_cast<DWORD>(GetWindowLongPtrW(hEdit, GWL_STYLE));
  EXPECT_EQ(editStyle & (ES_MULTILINE | ES_READONLY | WS_VSCROLL),
            DWORD{ES_MULTILINE | ES_READONLY | WS_VSCROLL});
}

TEST(StartUp, ControlsKeepTheirFirstGeometryUntilTheWindowIsResized) {
  mainWindow();
  // The window's own WM_SIZE during creation came before the controls existed.
  EXPECT_EQ(placementOf(hButton), (Placement{16, 16, 532, 42}));
  EXPECT_EQ(placementOf(hEdit), (Placement{16, 72, 532, 350}));
}

TEST(StartUp, BothControlsUseTheYaHeiFontAtCellHeight18) {
  mainWindow();
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hButton, WM_GETFONT, 0, 0)), hFont);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hEdit, WM_GETFONT, 0, 0)), hFont);
  LOGFONTW font{};
  ASSERT_NE(GetObjectW(hFont, sizeof font, &font), 0);
  EXPECT_EQ(font.lfHeight, 18);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_STREQ(font.lfFaceName, L"Microsoft YaHei");
}

struct LayoutCase {
  const char* name;
  int width, height;
  Placement button, log;
};

TEST(WindowProcedure, SizeLaysOutControlsWithMarginsOrLeavesThemWhenAnAxisIsZero) {
  mainWindow();
  const Placement before[] = {{16, 16, 468, 42}, {16, 72, 468, 312}};
  const std::vector<LayoutCase> cases = {
      {"ordinary", 400, 300, {16, 16, 368, 42}, {16, 72, 368, 212}},
      // Sizes go negative, which the window system takes as zero; unsigned arithmetic would give
      // 65524-pixel controls instead.
      {"narrower than the margins", 20, 300, {16, 16, 0, 42}, {16, 72, 0, 212}},
      {"lower than the log's top", 300, 50, {16, 16, 268, 42}, {16, 72, 268, 0}},
      {"minimised", 0, 0, before[0], before[1]},
      {"no width", 0, 300, before[0], before[1]},
      {"no height", 300, 0, before[0], before[1]},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sizeTo(500, 400), 0);
    EXPECT_EQ(sizeTo(c.width, c.height), 0);
    EXPECT_EQ(placementOf(hButton), c.button);
    EXPECT_EQ(placementOf(hEdit), c.log);
  }
}

TEST(WindowProcedure, ResizingTheRealWindowKeepsSixteenPixelMargins) {
  const HWND window = mainWindow();
  SetWindowPos(window, nullptr, 0, 0, 700, 520, SWP_NOMOVE | SWP_NOZORDER);
  pumpFor(std::chrono::milliseconds(50));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(placementOf(hButton), (Placement{16, 16, client.right - 32, 42}));
  EXPECT_EQ(placementOf(hEdit), (Placement{16, 72, client.right - 32, client.bottom - 88}));
}

TEST(WindowProcedure, ColourMessagesPaintTheLogWhite) {
  const HWND window = mainWindow();
  LOGBRUSH brush{};
  ASSERT_NE(GetObjectW(hBrush, sizeof brush, &brush), 0);
  EXPECT_EQ(brush.lbColor, RGB(255, 255, 255));

  const HDC dc = GetDC(hEdit);
  for (const UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT}) {
    SetBkColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(
        wndProc(window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hEdit)),
        reinterpret_cast<LRESULT>(hBrush));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  }
  ReleaseDC(hEdit, dc);
}

TEST(WindowProcedure, CommandsOtherThanAClickOfTheButtonDoNothing) {
  const HWND window = mainWindow();
  ui::clearLog();
  ui::appendLog("left alone");
  const WPARAM commands[] = {
      MAKEWPARAM(101, BN_DOUBLECLICKED),  // the button, but not a click
      MAKEWPARAM(101, 1),                 // an accelerator with the button's ID
      MAKEWPARAM(102, EN_SETFOCUS),       // the log
      MAKEWPARAM(100, BN_CLICKED),        // some other control
      MAKEWPARAM(0, 0),
  };
  for (const WPARAM command : commands) {
    SCOPED_TRACE(command);
    EXPECT_EQ(wndProc(window, WM_COMMAND, command, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(hButton));
    EXPECT_EQ(ui::logText, "left alone\r\n");
  }
}

TEST(WindowProcedure, ClickOfTheButtonStartsARunAndReturnsAtOnce) {
  const HWND window = mainWindow();
  ASSERT_TRUE(IsWindowEnabled(hButton));
  EXPECT_EQ(
      wndProc(window, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(hButton)),
      0);
  // The run's task cannot have got further than its first line: that needs this thread to serve
  // the control.
  EXPECT_FALSE(IsWindowEnabled(hButton));
  EXPECT_EQ(ui::logText, kStartLine + "\r\n");
  EXPECT_EQ(windowText(hEdit), kStartLine + "\r\n");

  // The real run, against the built-in servers: however it ends here, it gets going and then gives
  // the button back.
  ASSERT_TRUE(
      pumpUntil([] { return IsWindowEnabled(hButton) != FALSE; }, std::chrono::seconds(90)));
  EXPECT_EQ(windowText(hEdit).rfind(kStartLine + "\r\n正在连接公网 STUN 服务器...\r\n", 0), 0u)
      << windowText(hEdit);
}

}  // namespace
}  // namespace zelvo::test
