#include <windows.h>

#include "detect/base/system_error.h"
#include "detect/base/text_utf16.h"

namespace zelvo {

namespace {

// The message in one language, or nothing if the system has none in it.
std::string messageIn(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr)
    text = toUtf8(std::wstring_view(buffer, length));
  if (buffer != nullptr)
    LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

std::string systemErrorText(int code) {
  const auto c = static_cast<DWORD>(code);
  std::string text = messageIn(c, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty())
    text = messageIn(c, 0);
  if (text.empty())
    text = "winapi error #" + std::to_string(code);
  return text;
}

}  // namespace zelvo
