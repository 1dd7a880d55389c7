#include <windows.h>

#include <cstdint>

#include "tests/open_handles.h"

namespace zelvo::test {

std::size_t openHandleCount() {
  // Sockets are kernel handles too, so a socket left open shows in this count.
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
    return count;
  // Wine reports no handles at all; there, try each handle value (a multiple of 4) instead. A test
  // process holds a few hundred handles, and handle values are reused from the lowest up.
  std::size_t open = 0;
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
      ++open;
  }
  return open;
}

}  // namespace zelvo::test
