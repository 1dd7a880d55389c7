#include <dirent.h>

#include "tests/open_handles.h"

namespace zelvo::test {

std::size_t openHandleCount() {
  // Linux lists the open descriptors in /proc/self/fd, the BSDs and macOS in /dev/fd.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr)
    dir = opendir("/dev/fd");
  if (dir == nullptr)
    return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.')
      ++count;
  }
  closedir(dir);
  return count - 1;  // the listing's own descriptor
}

}  // namespace zelvo::test
