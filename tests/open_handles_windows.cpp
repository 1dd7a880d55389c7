#include <windows.h>

#include "tests/open_handles.h"

namespace zelvo::test {

std::size_t openHandleCount() {
  // Sockets are kernel handles too, so a socket left open shows in this count.
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count))
    return 0;
  return count;
}

}  // namespace zelvo::test
