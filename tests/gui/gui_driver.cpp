// Drives the shipped zelvo-nat.exe from outside, the way a person would, and reports what the
// window showed. Used by the GUI stage and by the NAT lab, both under Wine.
//
//   gui_driver.exe run PATH_TO_EXE [--timeout SECONDS] [--hold MS] [--exit-within MS]
//       Starts the program, checks the window's title and button, clicks the button (BM_CLICK),
//       checks the button is disabled while the run is active and enabled again after, prints
//       the log's lines, closes the window and checks the process ends at once with exit status
//       0. --timeout limits the run (default 120 seconds); --hold keeps the window open that long
//       after the run (default 0), for a screenshot.
//
//   gui_driver.exe close-mid-run PATH_TO_EXE [--lines N] [--wait MS] [--exit-within MS]
//       Starts the program, clicks the button, waits until the log holds N lines (default 2: the
//       start line and "正在连接公网 STUN 服务器...") and then MS milliseconds more (default 500)
//       with the run still active, closes the window and checks the process ends at once with
//       exit status 0. Prints the log's lines as they were at the close. The run must last long
//       enough: servers that never answer, or a resolver that never answers.
//
// "At once" means within --exit-within (default 2000 ms), well short of a probe's 2.5 seconds.
//
// PATH_TO_EXE is a Windows path; under Wine a Unix path (starting with "/") is taken on drive Z:.
// stdout: the log's lines, one a line, UTF-8, LF-terminated; an empty line stays empty.
// stderr: what was checked and, on failure, what went wrong ("gui_driver: ...").
// Exit status: 0 every check passed; 1 a check failed; 2 bad command line; 3 the program did not
// start or showed no window within 60 seconds.
//
// Under Wine, sockets are made by the wineserver, so the wineserver must run in the network
// namespace the run is meant to see: stop it (wineserver -k) before starting the driver in another
// namespace.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "detect/base/text_utf16.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zelvo::toUtf16;
using zelvo::toUtf8;

constexpr int kPassed = 0;
constexpr int kCheckFailed = 1;
constexpr int kUsage = 2;
constexpr int kNoWindow = 3;

const std::string kTitle = "Zelvo NAT 类型检测工具";
const std::string kButtonText = "▶ 开始检测 NAT 类型";
const std::string kStartLine = "🚀 开始进行标准的 RFC 3489 NAT 类型检测...";
const std::string kRule = "====================================";

void note(const std::string& text) {
  const std::string line = "gui_driver: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);  // a watcher may act on a note while the driver goes on
}

// A failed check: says why and gives the exit status to leave with.
int fail(const std::string& why) {
  note("FAILED: " + why);
  return kCheckFailed;
}

struct Options {
  std::string command;
  std::wstring exe;
  std::chrono::seconds timeout{120};
  int lines = 2;
  std::chrono::milliseconds wait{500};
  std::chrono::milliseconds exitWithin{2000};
  std::chrono::milliseconds hold{0};
};

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 3)
    return std::nullopt;
  Options o;
  o.command = argv[1];
  if (o.command != "run" && o.command != "close-mid-run")
    return std::nullopt;
  std::string exe = argv[2];
  if (underWine() && exe.starts_with("/")) {
    for (char& c : exe)
      c = c == '/' ? '\\' : c;
    exe = "Z:" + exe;
  }
  o.exe = toUtf16(exe);
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    char* end = nullptr;
    const long value = std::strtol(argv[i + 1], &end, 10);
    if (*end != '\0' || value < 0)
      return std::nullopt;
    if (flag == "--timeout" && o.command == "run") {
      o.timeout = std::chrono::seconds(value);
    } else if (flag == "--hold" && o.command == "run") {
      o.hold = std::chrono::milliseconds(value);
    } else if (flag == "--exit-within") {
      o.exitWithin = std::chrono::milliseconds(value);
    } else if (flag == "--lines" && o.command == "close-mid-run") {
      o.lines = static_cast<int>(value);
    } else if (flag == "--wait" && o.command == "close-mid-run") {
      o.wait = std::chrono::milliseconds(value);
    } else {
      return std::nullopt;
    }
  }
  if ((argc - 3) % 2 != 0)
    return std::nullopt;
  return o;
}

// The program under test. Ended by force when the driver leaves early, so that no window is left
// behind a failed check.
class Program {
 public:
  bool start(const std::wstring& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info_) != FALSE;
  }
  ~Program() {
    if (info_.hProcess == nullptr)
      return;
    if (!hasEnded())
      TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  DWORD id() const { return info_.dwProcessId; }
  bool hasEnded() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
  bool waitForEnd(std::chrono::milliseconds limit) const {
    return WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  }
  DWORD exitStatus() const {
    DWORD status = 0;
    GetExitCodeProcess(info_.hProcess, &status);
    return status;
  }

 private:
  PROCESS_INFORMATION info_{};
};

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

HWND findMainWindow(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (owner != s->processId || std::wstring(className) != L"NATDetectWinClass")
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Another process's window text; nullopt if the window does not answer.
std::optional<std::string> textOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return std::nullopt;
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied)) {
    return std::nullopt;
  }
  text.resize(copied);
  return toUtf8(text);
}

std::vector<std::string> linesOf(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  if (start < log.size())
    lines.push_back(log.substr(start));  // unterminated: shown as is
  return lines;
}

// Every way a run ends leaves one of these as the log's last line: a failure or a verdict block.
bool runHasEnded(const std::vector<std::string>& lines) {
  if (lines.size() < 2)
    return false;
  const std::string& last = lines.back();
  return last.starts_with("❌") || last == kRule;
}

void print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

struct Window {
  HWND main = nullptr;
  HWND button = nullptr;
  HWND log = nullptr;
  bool buttonEnabled() const { return IsWindowEnabled(button) != FALSE; }
};

// Starts the program and checks the window it shows before anything is clicked.
int openWindow(Program& program, const Options& options, Window& window) {
  if (!program.start(options.exe)) {
    note("cannot start " + toUtf8(options.exe) + " (error " + std::to_string(GetLastError()) + ")");
    return kNoWindow;
  }
  // The main window appears a moment before its controls do.
  const bool shown = waitUntil(
      [&] {
        window.main = findMainWindow(program.id());
        window.button = GetDlgItem(window.main, 101);
        window.log = GetDlgItem(window.main, 102);
        return program.hasEnded() || (window.button != nullptr && window.log != nullptr);
      },
      60s);
  if (!shown || program.hasEnded()) {
    note("no window of class NATDetectWinClass with controls 101 and 102 appeared");
    return kNoWindow;
  }

  const auto title = textOf(window.main);
  if (title != kTitle)
    return fail("window title is \"" + title.value_or("?") + "\"");
  const auto label = textOf(window.button);
  if (label != kButtonText)
    return fail("button text is \"" + label.value_or("?") + "\"");
  if (!window.buttonEnabled())
    return fail("button disabled before any run");
  if (textOf(window.log) != "")
    return fail("log not empty before any run");
  note("window, title and button as expected");
  return kPassed;
}

// Clicks the button; the run has started when the call returns.
int click(const Window& window) {
  // A GUI thread that waited for the run could not serve the click's own messages: a time limit
  // turns that hang into a failure.
  if (!SendMessageTimeoutW(window.button, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, nullptr)) {
    return fail("the window did not finish handling the click within 10 seconds");
  }
  // Enabled state first, log second: an enabled button next to a log of an unfinished run proves
  // the button was enabled during the run.
  const bool enabled = window.buttonEnabled();
  const auto log = textOf(window.log);
  if (!log)
    return fail("the log control does not answer");
  const auto lines = linesOf(*log);
  if (lines.empty() || lines.front() != kStartLine)
    return fail("the click started no run");
  if (!enabled) {
    note("button disabled while the run is active");
  } else if (!runHasEnded(lines)) {
    return fail("button enabled while the run is active");
  } else {
    note("the run ended before the button could be looked at");
  }
  return kPassed;
}

// Closes the window as its close box does and checks the process ends at once with status 0.
int closeWindow(const Program& program, const Window& window, std::chrono::milliseconds limit) {
  const auto closedAt = Clock::now();
  PostMessageW(window.main, WM_CLOSE, 0, 0);
  if (!program.waitForEnd(limit))
    return fail("the process did not end after the window closed");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closedAt);
  if (program.exitStatus() != 0) {
    return fail("exit status " + std::to_string(program.exitStatus()) + ", not 0");
  }
  note("process ended " + std::to_string(took.count()) + " ms after the close, exit status 0");
  return kPassed;
}

// Starts the program and presses its button.
int startRun(Program& program, const Options& options, Window& window) {
  if (int status = openWindow(program, options, window))
    return status;
  return click(window);
}

int run(const Options& options) {
  Program program;
  Window window;
  if (int status = startRun(program, options, window))
    return status;
  if (!waitUntil([&] { return window.buttonEnabled() || program.hasEnded(); }, options.timeout) ||
      program.hasEnded()) {
    return fail("the button was not enabled again within the time limit");
  }
  const auto log = textOf(window.log);
  if (!log)
    return fail("the log control does not answer");
  const auto lines = linesOf(*log);
  if (!runHasEnded(lines))
    return fail("button enabled again, but the log shows no end of a run");
  if (!log->ends_with("\r\n"))
    return fail("the log's last line lacks its CR LF");
  note("button enabled again after the run");
  print(lines);
  std::this_thread::sleep_for(options.hold);
  return closeWindow(program, window, options.exitWithin);
}

int closeMidRun(const Options& options) {
  Program program;
  Window window;
  if (int status = startRun(program, options, window))
    return status;
  std::vector<std::string> lines;
  const bool reached = waitUntil(
      [&] {
        lines = linesOf(textOf(window.log).value_or(""));
        return static_cast<int>(lines.size()) >= options.lines || program.hasEnded();
      },
      60s);
  if (!reached || program.hasEnded())
    return fail("the log never reached its line count");
  std::this_thread::sleep_for(options.wait);
  lines = linesOf(textOf(window.log).value_or(""));
  if (window.buttonEnabled() || runHasEnded(lines)) {
    return fail("the run ended before the window could be closed in its middle");
  }
  print(lines);
  return closeWindow(program, window, options.exitWithin);
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs(
        "usage: gui_driver run PATH_TO_EXE [--timeout SECONDS] [--hold MS] [--exit-within MS]\n"
        "       gui_driver close-mid-run PATH_TO_EXE [--lines N] [--wait MS] [--exit-within MS]\n",
        stderr);
    return kUsage;
  }
  return options->command == "run" ? run(*options) : closeMidRun(*options);
}
