// The operating system's cryptographically strong random source. Transaction IDs come from here
// so that an off-path sender cannot guess them and slip a forged reply past the ID check.
#pragma once

#include <cstdint>
#include <span>

#include "detect/base/result.h"

namespace zelvo {

// Fills every byte or fails; never hands back a partly filled buffer as success.
Error fillSecureRandom(std::span<std::uint8_t> bytes);

}  // namespace zelvo
