// A run as the window sees it: started on a background task, its lines reaching the log while the
// GUI thread keeps serving messages, the button disabled from the start until the task's end.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/gui/window_fixture.h"
#include "ui/controls.h"
#include "ui/log_view.h"
#include "ui/run_control.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::hButton;
using ui::hEdit;

const std::string kStart = "🚀 开始进行标准的 RFC 3489 NAT 类型检测...\r\n";

// A run that writes its lines when the test lets it, so the test can look at the window between.
// Shared with the task, which may outlive a failed test.
struct ScriptedRun : std::enable_shared_from_this<ScriptedRun> {
  std::atomic<int> released{0};  // how many lines it may write
  std::atomic<int> written{0};
  std::atomic<int> started{0};
  std::atomic<bool> returned{false};
  std::vector<Message> lines;

  ui::DetectRun run() {
    return [self = shared_from_this()](const LogSink& log) {
      ++self->started;
      for (const Message& line : self->lines) {
        while (self->written.load() >= self->released.load())
          Sleep(1);
        log(line);
        ++self->written;
      }
      self->returned = true;
    };
  }
  bool waitFor(int lineCount) {
    return pumpUntil([&] { return written.load() >= lineCount; }, 10s);
  }
};

bool buttonEnabled() {
  return IsWindowEnabled(hButton) != FALSE;
}

// A click with the mouse, as a person makes it, in the middle of the button.
void clickButtonWithTheMouse() {
  RECT r;
  GetWindowRect(hButton, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  pumpFor(200ms);
}

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow();
    ASSERT_TRUE(pumpUntil(buttonEnabled)) << "an earlier run never ended";
  }
};

TEST_F(RunControl, ButtonStaysDisabledWhileTheTaskRunsAndItsLinesShowAsTheyCome) {
  auto script = std::make_shared<ScriptedRun>();
  // The window words each line in Chinese: these are the classic run's own.
  script->lines = {Message(MessageId::ClassicConnecting),
                   Message(MessageId::ClassicPrimaryServer, {"a:3478"})};
  ui::startDetectTask(script->run());
  EXPECT_FALSE(buttonEnabled());
  EXPECT_EQ(windowText(hEdit), kStart);

  // Clicking the disabled button does nothing.
  ASSERT_TRUE(pumpUntil([&] { return script->started.load() == 1; }, 10s));
  clickButtonWithTheMouse();
  EXPECT_FALSE(buttonEnabled());
  EXPECT_EQ(windowText(hEdit), kStart) << "a second run started";

  script->released = 1;
  ASSERT_TRUE(script->waitFor(1));
  EXPECT_EQ(windowText(hEdit), kStart + "正在连接公网 STUN 服务器...\r\n");
  EXPECT_FALSE(buttonEnabled());

  script->released = 2;
  ASSERT_TRUE(pumpUntil(buttonEnabled, 10s));
  EXPECT_TRUE(script->returned);
  EXPECT_EQ(windowText(hEdit),
            kStart + "正在连接公网 STUN 服务器...\r\n✓ 已成功连接主服务器: a:3478\r\n");
  EXPECT_EQ(script->started.load(), 1);

  // The same click on the enabled button does start a run (the real one, here), so the click above
  // really reached the window.
  const std::string scripted = ui::logText;
  clickButtonWithTheMouse();
  EXPECT_NE(ui::logText, scripted);
  EXPECT_EQ(ui::logText.rfind(kStart, 0), 0u);
  ASSERT_TRUE(pumpUntil(buttonEnabled, 90s));
}

TEST_F(RunControl, ASecondRunShowsOnlyItsOwnLines) {
  auto first = std::make_shared<ScriptedRun>();
  first->lines = {Message(MessageId::ClassicUdpBlocked), Message(MessageId::ClassicVerdictOpen)};
  first->released = 2;
  ui::startDetectTask(first->run());
  ASSERT_TRUE(pumpUntil(buttonEnabled, 10s));
  ASSERT_EQ(windowText(hEdit), kStart + "❌ UDP 端口被完全封锁 (UDP Blocked)\r\n\r\n" +
                                   "====================================\r\n");

  auto second = std::make_shared<ScriptedRun>();
  second->lines = {Message(MessageId::ClassicConnecting)};
  second->released = 1;
  ui::startDetectTask(second->run());
  // The start line alone replaces the whole previous log at once.
  EXPECT_EQ(windowText(hEdit), kStart);
  ASSERT_TRUE(pumpUntil(buttonEnabled, 10s));
  EXPECT_EQ(windowText(hEdit), kStart + "正在连接公网 STUN 服务器...\r\n");
  EXPECT_EQ(ui::logText, windowText(hEdit));
}

}  // namespace
}  // namespace zelvo::test
