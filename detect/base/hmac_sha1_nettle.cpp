#include <nettle/hmac.h>

#include "detect/base/hmac_sha1.h"

namespace zelvo {

// Nettle rather than OpenSSL's libcrypto: libcrypto's start-up alone made every run, --help
// included, about 1.5 MB larger in memory, for a hash only --pair uses.
Result<Sha1Digest> hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  hmac_sha1_ctx context;
  // An empty span may hold no pointer at all; Nettle copies from the one it is given.
  static const std::uint8_t kNoKey = 0;
  hmac_sha1_set_key(&context, key.size(), key.empty() ? &kNoKey : key.data());
  if (!data.empty())
    hmac_sha1_update(&context, data.size(), data.data());
  Sha1Digest digest{};
  hmac_sha1_digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace zelvo
