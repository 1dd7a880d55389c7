#include <windows.h>

#include "detect/system_error.h"

namespace zelvo {

namespace {

std::string toUtf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// The message in one language, or nothing if the system has none in it.
std::string messageIn(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr)
    text = toUtf8(buffer, static_cast<int>(length));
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
