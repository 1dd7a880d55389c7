#include "detect/stun/stun_integrity.h"

#include <algorithm>
#include <optional>

#include "detect/base/hmac_sha1.h"

namespace zelvo {

namespace {

constexpr std::size_t kIntegrityAttributeSize = 4 + 20;
constexpr std::size_t kFingerprintAttributeSize = 4 + 4;
constexpr std::uint32_t kFingerprintXor = 0x5354554e;

std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// A copy of the message so far with its length field counting `extra` more bytes: what both
// MESSAGE-INTEGRITY and FINGERPRINT are computed over.
std::vector<std::uint8_t> withLength(std::span<const std::uint8_t> bytes, std::size_t extra) {
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  const std::size_t length = copy.size() - kStunHeaderSize + extra;
  copy[2] = static_cast<std::uint8_t>(length >> 8);
  copy[3] = static_cast<std::uint8_t>(length);
  return copy;
}

// Where the first attribute of `type` starts in a well-formed message, or none.
std::optional<std::size_t> offsetOf(std::span<const std::uint8_t> datagram, std::uint16_t type) {
  if (datagram.size() < kStunHeaderSize || datagram.size() > kMaxVerifiedMessage)
    return std::nullopt;
  const std::size_t end = kStunHeaderSize + read16(datagram, 2);
  if (end > datagram.size())
    return std::nullopt;
  std::size_t at = kStunHeaderSize;
  while (end - at >= 4) {
    const std::size_t padded = (read16(datagram, at + 2) + std::size_t{3}) & ~std::size_t{3};
    if (padded > end - at - 4)
      return std::nullopt;
    if (read16(datagram, at) == type)
      return at;
    at += 4 + padded;
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

Error addMessageIntegrity(StunRequest& message, std::span<const std::uint8_t> key) {
  const auto digest = hmacSha1(key, withLength(message.raw(), kIntegrityAttributeSize));
  if (!digest)
    return digest.error();
  message.addAttribute(kAttrMessageIntegrity, *digest);
  return Error();
}

void addFingerprint(StunRequest& message) {
  const std::uint32_t value =
      crc32(withLength(message.raw(), kFingerprintAttributeSize)) ^ kFingerprintXor;
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  message.addAttribute(kAttrFingerprint, bytes);
}

std::vector<std::uint8_t> xorMappedAddressValue(const Endpoint& endpoint, const TransactionId& id) {
  const IpAddress address = endpoint.address.unmapped();
  std::vector<std::uint8_t> value;
  value.push_back(0);
  value.push_back(address.isV4() ? 0x01 : 0x02);
  const std::uint16_t port = endpoint.port ^ static_cast<std::uint16_t>(kStunMagicCookie >> 16);
  value.push_back(static_cast<std::uint8_t>(port >> 8));
  value.push_back(static_cast<std::uint8_t>(port));
  std::array<std::uint8_t, 16> key{};
  key[0] = static_cast<std::uint8_t>(kStunMagicCookie >> 24);
  key[1] = static_cast<std::uint8_t>(kStunMagicCookie >> 16);
  key[2] = static_cast<std::uint8_t>(kStunMagicCookie >> 8);
  key[3] = static_cast<std::uint8_t>(kStunMagicCookie);
  std::copy(id.begin(), id.end(), key.begin() + 4);
  const auto bytes = address.bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    value.push_back(bytes[i] ^ key[i]);
  return value;
}

bool verifyMessageIntegrity(std::span<const std::uint8_t> datagram,
                            std::span<const std::uint8_t> key) {
  const auto at = offsetOf(datagram, kAttrMessageIntegrity);
  if (!at || read16(datagram, *at + 2) != 20)
    return false;
  // Only a FINGERPRINT may follow it: anything else would be unauthenticated.
  const std::size_t after = *at + kIntegrityAttributeSize;
  const std::size_t end = kStunHeaderSize + read16(datagram, 2);
  if (after != end) {
    if (end - after != kFingerprintAttributeSize || read16(datagram, after) != kAttrFingerprint)
      return false;
  }
  const auto digest = hmacSha1(key, withLength(datagram.first(*at), kIntegrityAttributeSize));
  if (!digest)
    return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < digest->size(); ++i)
    difference |= static_cast<std::uint8_t>((*digest)[i] ^ datagram[*at + 4 + i]);
  return difference == 0;
}

bool verifyFingerprint(std::span<const std::uint8_t> datagram) {
  const auto at = offsetOf(datagram, kAttrFingerprint);
  if (!at || read16(datagram, *at + 2) != 4)
    return false;
  if (*at + kFingerprintAttributeSize != kStunHeaderSize + read16(datagram, 2))
    return false;  // not the last attribute
  const std::uint32_t expected =
      crc32(withLength(datagram.first(*at), kFingerprintAttributeSize)) ^ kFingerprintXor;
  const std::uint32_t found = (std::uint32_t{datagram[*at + 4]} << 24) |
                              (std::uint32_t{datagram[*at + 5]} << 16) |
                              (std::uint32_t{datagram[*at + 6]} << 8) | datagram[*at + 7];
  return expected == found;
}

}  // namespace zelvo
