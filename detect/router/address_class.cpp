#include "detect/router/address_class.h"

#include <array>
#include <cstdint>

namespace zelvo {

namespace {

struct Range {
  std::array<std::uint8_t, 4> base;
  int prefix;
  AddressClass kind;
};

// The IANA IPv4 special-purpose registry, the entries that can never be a router's public side.
constexpr Range kV4Ranges[] = {
    {{0, 0, 0, 0}, 8, AddressClass::Unspecified},
    {{10, 0, 0, 0}, 8, AddressClass::Private},
    {{100, 64, 0, 0}, 10, AddressClass::SharedCgnat},
    {{127, 0, 0, 0}, 8, AddressClass::Loopback},
    {{169, 254, 0, 0}, 16, AddressClass::LinkLocal},
    {{172, 16, 0, 0}, 12, AddressClass::Private},
    {{192, 0, 0, 0}, 24, AddressClass::OtherReserved},
    {{192, 0, 2, 0}, 24, AddressClass::OtherReserved},
    {{192, 88, 99, 0}, 24, AddressClass::OtherReserved},
    {{192, 168, 0, 0}, 16, AddressClass::Private},
    {{198, 18, 0, 0}, 15, AddressClass::OtherReserved},
    {{198, 51, 100, 0}, 24, AddressClass::OtherReserved},
    {{203, 0, 113, 0}, 24, AddressClass::OtherReserved},
    {{224, 0, 0, 0}, 4, AddressClass::OtherReserved},
    {{240, 0, 0, 0}, 4, AddressClass::OtherReserved},
};

bool inRange(std::span<const std::uint8_t> a, const Range& r) {
  const std::uint32_t value =
      std::uint32_t{a[0]} << 24 | std::uint32_t{a[1]} << 16 | std::uint32_t{a[2]} << 8 | a[3];
  const std::uint32_t base = std::uint32_t{r.base[0]} << 24 | std::uint32_t{r.base[1]} << 16 |
                             std::uint32_t{r.base[2]} << 8 | r.base[3];
  const std::uint32_t mask = r.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - r.prefix);
  return (value & mask) == (base & mask);
}

}  // namespace

AddressClass classifyAddress(const IpAddress& address) {
  const IpAddress a = address.unmapped();
  const auto b = a.bytes();
  if (a.isV4()) {
    for (const Range& r : kV4Ranges) {
      if (inRange(b, r))
        return r.kind;
    }
    return AddressClass::Public;
  }
  if (a.isUnspecified())
    return AddressClass::Unspecified;
  bool loopback = b[15] == 1;
  for (std::size_t i = 0; i < 15; ++i)
    loopback = loopback && b[i] == 0;
  if (loopback)
    return AddressClass::Loopback;
  if ((b[0] & 0xfe) == 0xfc)
    return AddressClass::Private;
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)
    return AddressClass::LinkLocal;
  // Only global unicast (2000::/3) can be public; 2001:db8::/32 is for documentation.
  if ((b[0] & 0xe0) != 0x20 || (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8))
    return AddressClass::OtherReserved;
  return AddressClass::Public;
}

MessageId addressClassName(AddressClass c) {
  switch (c) {
    case AddressClass::Public:
      return MessageId::AddressClassPublic;
    case AddressClass::Private:
      return MessageId::AddressClassPrivate;
    case AddressClass::SharedCgnat:
      return MessageId::AddressClassShared;
    case AddressClass::Loopback:
      return MessageId::AddressClassLoopback;
    case AddressClass::LinkLocal:
      return MessageId::AddressClassLinkLocal;
    case AddressClass::Unspecified:
      return MessageId::AddressClassUnspecified;
    case AddressClass::OtherReserved:
      break;
  }
  return MessageId::AddressClassReserved;
}

}  // namespace zelvo
