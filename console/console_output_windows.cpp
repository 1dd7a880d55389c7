#include <windows.h>

#include "console/console_output.h"
#include "detect/base/text_utf16.h"

namespace zelvo {

namespace {

// Both streams end lines with CR LF, whatever the text was put together with.
std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

// A console shows UTF-16 through WriteConsoleW whatever its code page; a pipe or a file gets the
// UTF-8 bytes unchanged, so redirected output reads the same as on Linux.
void write(DWORD which, const std::string& raw) {
  const std::string text = withCrLf(raw);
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
  write(STD_OUTPUT_HANDLE, line + "\n");
}

void writeErrorText(const std::string& text) {
  write(STD_ERROR_HANDLE, text);
}

}  // namespace zelvo
