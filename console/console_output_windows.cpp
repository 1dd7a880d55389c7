#include <windows.h>

#include "console/console_output.h"
#include "detect/base/text_utf16.h"

namespace zelvo {

namespace {

// A console shows UTF-16 through WriteConsoleW whatever its code page; a pipe or a file gets the
// UTF-8 bytes unchanged, so redirected output reads the same as on Linux.
void write(DWORD which, const std::string& text) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE)
    return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(h, &mode)) {
    const std::wstring wide = toUtf16(text);
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace

void writeOutputLine(const std::string& line) {
  write(STD_OUTPUT_HANDLE, line + "\r\n");
}

void writeErrorText(const std::string& text) {
  write(STD_ERROR_HANDLE, text);
}

}  // namespace zelvo
