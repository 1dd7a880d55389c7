#include <dlfcn.h>
#include <nettle/hmac.h>

#include <string>

#include "detect/base/hmac_sha1.h"

namespace zelvo {

namespace {

// Nettle rather than OpenSSL's libcrypto: libcrypto's start-up alone made every run, --help
// included, about 1.5 MB larger in memory, for a hash only --pair uses. And Nettle is opened the
// first time a digest is asked for, not linked: loaded with the program, it stayed resident in
// every run, some 200 KB of a --classic run's 4 MB.
struct NettleHmacSha1 {
  decltype(&hmac_sha1_set_key) setKey = nullptr;
  decltype(&hmac_sha1_update) update = nullptr;
  decltype(&hmac_sha1_digest) digest = nullptr;
  std::string error;  // why there are none
};

template <typename Function>
void find(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && error.empty())
    error = std::string(ZELVO_NETTLE_SONAME " has no ") + name;
}

// Opened once for the process, and left open: its functions are called until the process ends.
const NettleHmacSha1& nettle() {
  static const NettleHmacSha1 loaded = [] {
    NettleHmacSha1 n;
    void* library = dlopen(ZELVO_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      n.error = why != nullptr ? why : "cannot open " ZELVO_NETTLE_SONAME;
      return n;
    }
    find(library, "nettle_hmac_sha1_set_key", n.setKey, n.error);
    find(library, "nettle_hmac_sha1_update", n.update, n.error);
    find(library, "nettle_hmac_sha1_digest", n.digest, n.error);
    return n;
  }();
  return loaded;
}

}  // namespace

Result<Sha1Digest> hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  const NettleHmacSha1& n = nettle();
  if (!n.error.empty())
    return Error("HMAC-SHA1: " + n.error);
  hmac_sha1_ctx context;
  // An empty span may hold no pointer at all; Nettle copies from the one it is given.
  static const std::uint8_t kNoKey = 0;
  n.setKey(&context, key.size(), key.empty() ? &kNoKey : key.data());
  if (!data.empty())
    n.update(&context, data.size(), data.data());
  Sha1Digest digest{};
  n.digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace zelvo
