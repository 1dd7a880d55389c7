// HMAC-SHA1 (RFC 2104), the keyed hash of STUN's MESSAGE-INTEGRITY. Never written here: each
// platform's file hands it to a maintained implementation, Nettle on Linux and the CNG (BCrypt)
// provider on Windows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "detect/base/result.h"

namespace zelvo {

using Sha1Digest = std::array<std::uint8_t, 20>;

Result<Sha1Digest> hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

}  // namespace zelvo
