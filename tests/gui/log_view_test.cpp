// The log control always shows the current run's lines, CR LF separated, scrolled to the last.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "detect/base/text_utf16.h"
#include "tests/gui/window_fixture.h"
#include "ui/controls.h"
#include "ui/log_view.h"

namespace zelvo::test {
namespace {

using ui::appendLog;
using ui::hEdit;
using ui::logText;

class LogView : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow();
    ui::clearLog();
  }

  static std::string line(int index) {
    wchar_t buffer[256] = {};
    buffer[0] = static_cast<wchar_t>(std::size(buffer));  // EM_GETLINE reads its room from here
    const auto length = SendMessageW(hEdit, EM_GETLINE, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(buffer));
    return toUtf8(std::wstring_view(buffer, static_cast<std::size_t>(length)));
  }
  static int lineCount() { return static_cast<int>(SendMessageW(hEdit, EM_GETLINECOUNT, 0, 0)); }
};

TEST_F(LogView, EachLineEndsInCrLfAndTheControlShowsTheWholeLog) {
  appendLog("first");
  appendLog("second");
  EXPECT_EQ(logText, "first\r\nsecond\r\n");
  EXPECT_EQ(windowText(hEdit), logText);
  EXPECT_EQ(line(0), "first");
  EXPECT_EQ(line(1), "second");
}

TEST_F(LogView, ALineBeginningWithCrLfShowsAnEmptyLineFirst) {
  appendLog("[Test 1] done");
  appendLog("\r\n====================================");
  EXPECT_EQ(logText, "[Test 1] done\r\n\r\n====================================\r\n");
  EXPECT_EQ(line(0), "[Test 1] done");
  EXPECT_EQ(line(1), "");
  EXPECT_EQ(line(2), "====================================");
}

TEST_F(LogView, ChineseTextAndPictographsArriveUnchanged) {
  // The rocket lies outside the Basic Multilingual Plane: a surrogate pair in UTF-16.
  const std::string lines[] = {
      "🚀 开始进行标准的 RFC 3489 NAT 类型检测...",
      "✓ 已成功连接主服务器: stun.example.net:3478",
      "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。",
      "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！",
  };
  for (const std::string& l : lines)
    appendLog(l);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(line(i), lines[i]);
  EXPECT_EQ(windowText(hEdit), logText);
}

TEST_F(LogView, TheLastLineIsVisibleAfterEveryAppend) {
  for (int i = 1; i <= 60; ++i) {
    appendLog("line " + std::to_string(i));
    // The last written line is the one before the empty line that the final CR LF leaves.
    const int last = lineCount() - 2;
    const auto lastStart = SendMessageW(hEdit, EM_LINEINDEX, static_cast<WPARAM>(last), 0);
    const auto position = SendMessageW(hEdit, EM_POSFROMCHAR, static_cast<WPARAM>(lastStart), 0);
    RECT client;
    GetClientRect(hEdit, &client);
    const int top = static_cast<short>(HIWORD(position));
    ASSERT_GE(top, 0) << "after line " << i;
    ASSERT_LT(top, client.bottom) << "after line " << i;
  }
  EXPECT_GT(SendMessageW(hEdit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(LogView, ClearingForgetsTheTextButLeavesTheControlUntilTheNextLine) {
  appendLog("old run");
  ui::clearLog();
  EXPECT_EQ(logText, "");
  EXPECT_EQ(windowText(hEdit), "old run\r\n");
  appendLog("new run");
  EXPECT_EQ(windowText(hEdit), "new run\r\n");
}

}  // namespace
}  // namespace zelvo::test
