#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "detect/base/hmac_sha1.h"

namespace zelvo {

Result<Sha1Digest> hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Sha1Digest digest{};
  unsigned int length = 0;
  // A null key pointer means "no key" to some versions; an empty one is a valid key of no bytes.
  static const std::uint8_t kNoKey = 0;
  const unsigned char* keyBytes = key.empty() ? &kNoKey : key.data();
  if (HMAC(EVP_sha1(), keyBytes, static_cast<int>(key.size()), data.data(), data.size(),
           digest.data(), &length) == nullptr ||
      length != digest.size()) {
    return Error("hmac-sha1: libcrypto failed");
  }
  return digest;
}

}  // namespace zelvo
