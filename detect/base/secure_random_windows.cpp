#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "detect/base/secure_random.h"

namespace zelvo {

Error fillSecureRandom(std::span<std::uint8_t> bytes) {
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0)
    return Error("BCryptGenRandom: status " + std::to_string(status));
  return Error();
}

}  // namespace zelvo
