#include "detect/stun/mapped_address.h"

#include <algorithm>
#include <array>

namespace zelvo {

namespace {

constexpr std::uint16_t kFamilyV4 = 0x0001;
constexpr std::uint16_t kFamilyV6 = 0x0002;

struct AddressValue {
  std::uint16_t family;
  std::uint16_t port;
  std::span<const std::uint8_t> address;  // as many bytes as the value holds
};

std::optional<AddressValue> splitAddressValue(const StunAttribute* attribute) {
  if (attribute == nullptr || attribute->value.size() <= 4)
    return std::nullopt;
  const auto& v = attribute->value;
  const auto family = static_cast<std::uint16_t>((v[0] << 8) | v[1]);
  if (family != kFamilyV4 && family != kFamilyV6)
    return std::nullopt;
  return AddressValue{family, static_cast<std::uint16_t>((v[2] << 8) | v[3]),
                      std::span<const std::uint8_t>(v).subspan(4)};
}

// Address bytes a short value leaves out are zero (only MAPPED-ADDRESS is read so leniently);
// with a key, each present byte is XORed first.
IpAddress assemble(std::uint16_t family, std::span<const std::uint8_t> address,
                   std::span<const std::uint8_t> key) {
  std::array<std::uint8_t, 16> bytes{};
  const std::size_t size = family == kFamilyV4 ? 4 : 16;
  const std::size_t present = std::min(address.size(), size);
  for (std::size_t i = 0; i < present; ++i) {
    bytes[i] = address[i] ^ (key.empty() ? 0 : key[i]);
  }
  if (size == 4)
    return IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]});
  return IpAddress::v6(bytes);
}

// The MAPPED-ADDRESS layout without XOR, shared by every address attribute but one.
std::optional<Endpoint> readPlainAddress(const StunMessage& message, std::uint16_t type) {
  const auto value = splitAddressValue(message.find(type));
  if (!value)
    return std::nullopt;
  return Endpoint{assemble(value->family, value->address, {}), value->port};
}

// Only a whole address names a server: a zero-filled short value would invent one.
std::optional<Endpoint> readWholeAddress(const StunMessage& message, std::uint16_t type) {
  const StunAttribute* attribute = message.find(type);
  if (attribute == nullptr || (attribute->value.size() != 8 && attribute->value.size() != 20))
    return std::nullopt;
  auto endpoint = readPlainAddress(message, type);
  if (!endpoint || endpoint->address.size() + 4 != attribute->value.size())
    return std::nullopt;
  return endpoint;
}

std::optional<Endpoint> readFirstOf(const StunMessage& message, std::uint16_t preferred,
                                    std::uint16_t fallback) {
  if (auto endpoint = readWholeAddress(message, preferred))
    return endpoint;
  return readWholeAddress(message, fallback);
}

}  // namespace

std::optional<MappedEndpoint> readXorMappedAddress(const StunMessage& message) {
  const auto value = splitAddressValue(message.find(kAttrXorMappedAddress));
  if (!value)
    return std::nullopt;
  // A short value would leave address bytes to invent; a mapping nobody reported proves nothing.
  const std::size_t size = value->family == kFamilyV4 ? 4 : 16;
  if (value->address.size() != size)
    return std::nullopt;

  std::array<std::uint8_t, 16> key{};
  key[0] = static_cast<std::uint8_t>(kStunMagicCookie >> 24);
  key[1] = static_cast<std::uint8_t>(kStunMagicCookie >> 16);
  key[2] = static_cast<std::uint8_t>(kStunMagicCookie >> 8);
  key[3] = static_cast<std::uint8_t>(kStunMagicCookie);
  std::copy(message.transactionId.begin(), message.transactionId.end(), key.begin() + 4);

  return MappedEndpoint{assemble(value->family, value->address, key),
                        static_cast<std::uint16_t>(value->port ^ (kStunMagicCookie >> 16))};
}

std::optional<MappedEndpoint> readMappedAddress(const StunMessage& message) {
  return readPlainAddress(message, kAttrMappedAddress);
}

Result<MappedEndpoint> readMappedEndpoint(const StunMessage& message) {
  if (auto endpoint = readXorMappedAddress(message))
    return *endpoint;
  if (auto endpoint = readMappedAddress(message))
    return *endpoint;
  return Error("no mapped address");
}

std::optional<Endpoint> readAlternateAddress(const StunMessage& message) {
  return readFirstOf(message, kAttrOtherAddress, kAttrChangedAddress);
}

std::optional<Endpoint> readResponseOrigin(const StunMessage& message) {
  return readFirstOf(message, kAttrResponseOrigin, kAttrSourceAddress);
}

}  // namespace zelvo
