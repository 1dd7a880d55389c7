#include "detect/stun/stun_message.h"

#include <algorithm>
#include <string>

#include "detect/base/secure_random.h"

namespace zelvo {

namespace {

std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

void write16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

constexpr std::size_t kTransactionIdOffset = 8;

}  // namespace

StunRequest::StunRequest() : bytes_(kStunHeaderSize, 0) {
  bytes_[4] = static_cast<std::uint8_t>(kStunMagicCookie >> 24);
  bytes_[5] = static_cast<std::uint8_t>(kStunMagicCookie >> 16);
  bytes_[6] = static_cast<std::uint8_t>(kStunMagicCookie >> 8);
  bytes_[7] = static_cast<std::uint8_t>(kStunMagicCookie);
}

Error StunRequest::newTransactionId() {
  TransactionId id;
  if (Error e = fillSecureRandom(id); e.failed())
    return e;
  setTransactionId(id);
  return Error();
}

void StunRequest::setTransactionId(const TransactionId& id) {
  std::copy(id.begin(), id.end(), bytes_.begin() + kTransactionIdOffset);
}

void StunRequest::setType(std::uint16_t type) {
  write16(bytes_, 0, type);
}

void StunRequest::addAttribute(std::uint16_t type, std::span<const std::uint8_t> value) {
  const std::size_t at = bytes_.size();
  const std::size_t padded = (value.size() + 3) & ~std::size_t{3};
  bytes_.resize(at + 4 + padded, 0);
  write16(bytes_, at, type);
  write16(bytes_, at + 2, static_cast<std::uint16_t>(value.size()));
  std::copy(value.begin(), value.end(), bytes_.begin() + at + 4);
  write16(bytes_, 2, static_cast<std::uint16_t>(bytes_.size() - kStunHeaderSize));
}

TransactionId StunRequest::transactionId() const {
  TransactionId id;
  std::copy_n(bytes_.begin() + kTransactionIdOffset, id.size(), id.begin());
  return id;
}

const StunAttribute* StunMessage::find(std::uint16_t wanted) const {
  for (const StunAttribute& a : attributes) {
    if (a.type == wanted)
      return &a;
  }
  return nullptr;
}

Result<StunMessage> decodeStunMessage(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kStunHeaderSize) {
    return Error("stun: message of " + std::to_string(datagram.size()) + " bytes is too short");
  }
  if (read32(datagram, 4) != kStunMagicCookie)
    return Error("stun: wrong magic cookie");

  StunMessage m;
  m.type = read16(datagram, 0);
  m.length = read16(datagram, 2);
  std::copy_n(datagram.begin() + kTransactionIdOffset, m.transactionId.size(),
              m.transactionId.begin());

  const std::size_t end = kStunHeaderSize + m.length;
  if (datagram.size() < end)
    return Error("stun: message shorter than its declared length");

  std::size_t at = kStunHeaderSize;
  while (at < end) {
    if (end - at < 4)
      return Error("stun: stray bytes after the last attribute");
    const std::uint16_t type = read16(datagram, at);
    const std::size_t length = read16(datagram, at + 2);
    const std::size_t padded = (length + 3) & ~std::size_t{3};
    if (padded > end - at - 4)
      return Error("stun: attribute runs past the message");

    StunAttribute a;
    a.type = type == kAttrXorMappedAddressOld ? kAttrXorMappedAddress : type;
    const auto value = datagram.subspan(at + 4, length);
    a.value.assign(value.begin(), value.end());
    m.attributes.push_back(std::move(a));
    at += 4 + padded;
  }
  return m;
}

}  // namespace zelvo
