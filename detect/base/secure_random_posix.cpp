#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "detect/base/secure_random.h"

namespace zelvo {

Error fillSecureRandom(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return Error(std::string("getrandom: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return Error();
}

}  // namespace zelvo
