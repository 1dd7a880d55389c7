#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <string>

#include "detect/base/hmac_sha1.h"

namespace zelvo {

namespace {

// Owns the algorithm provider and the hash object, so every way out closes both.
struct Provider {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~Provider() {
    if (handle != nullptr)
      BCryptCloseAlgorithmProvider(handle, 0);
  }
};

struct Hash {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~Hash() {
    if (handle != nullptr)
      BCryptDestroyHash(handle);
  }
};

Error failed(const char* call, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  return Error(std::string("hmac-sha1: ") + call + " failed with status " + code);
}

}  // namespace

Result<Sha1Digest> hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Provider provider;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&provider.handle, BCRYPT_SHA1_ALGORITHM, nullptr,
                                                BCRYPT_ALG_HANDLE_HMAC_FLAG);
  if (!BCRYPT_SUCCESS(status))
    return failed("BCryptOpenAlgorithmProvider", status);
  static std::uint8_t noKey = 0;
  Hash hash;
  status = BCryptCreateHash(provider.handle, &hash.handle, nullptr, 0,
                            key.empty() ? &noKey : const_cast<PUCHAR>(key.data()),
                            static_cast<ULONG>(key.size()), 0);
  if (!BCRYPT_SUCCESS(status))
    return failed("BCryptCreateHash", status);
  if (!data.empty()) {
    status = BCryptHashData(hash.handle, const_cast<PUCHAR>(data.data()),
                            static_cast<ULONG>(data.size()), 0);
    if (!BCRYPT_SUCCESS(status))
      return failed("BCryptHashData", status);
  }
  Sha1Digest digest{};
  status = BCryptFinishHash(hash.handle, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status))
    return failed("BCryptFinishHash", status);
  return digest;
}

}  // namespace zelvo
