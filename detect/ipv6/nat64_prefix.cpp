#include "detect/ipv6/nat64_prefix.h"

#include <array>
#include <cstdint>

namespace zelvo {

namespace {

// RFC 6052 section 2.2: where the four IPv4 octets sit for each prefix length. Octet 8 (bits 64
// to 71) is always zero and never holds any of them.
//
//    +--+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+
//    |PL| 0-------------32--40--48--56--64--72--80--88--96--104---------|
//    +--+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+
//    |32|     prefix    |v4(32)         | u | suffix                    |
//    |40|     prefix        |v4(24)     | u |(8)| suffix                |
//    |48|     prefix            |v4(16) | u | (16)  | suffix            |
//    |56|     prefix                |(8)| u |  v4(24)   | suffix        |
//    |64|     prefix                    | u |   v4(32)      | suffix    |
//    |96|     prefix                                    |    v4(32)     |
//    +--+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+
struct Layout {
  int length;
  std::array<int, 4> octets;
};
constexpr std::array<Layout, 6> kLayouts = {{
    {96, {12, 13, 14, 15}},
    {64, {9, 10, 11, 12}},
    {56, {7, 9, 10, 11}},
    {48, {6, 7, 9, 10}},
    {40, {5, 6, 7, 9}},
    {32, {4, 5, 6, 7}},
}};

const Layout* layoutFor(int length) {
  for (const Layout& l : kLayouts) {
    if (l.length == length)
      return &l;
  }
  return nullptr;
}

std::array<std::uint8_t, 16> bytesOf(const IpAddress& a) {
  std::array<std::uint8_t, 16> b{};
  for (std::size_t i = 0; i < 16 && i < a.size(); ++i)
    b[i] = a.bytes()[i];
  return b;
}

IpAddress prefixOf(const IpAddress& address, int length) {
  auto b = bytesOf(address);
  for (int i = length / 8; i < 16; ++i)
    b[i] = 0;
  return IpAddress::v6(b);
}

bool isWellKnownIpv4(const std::array<std::uint8_t, 4>& v4) {
  return v4[0] == 192 && v4[1] == 0 && v4[2] == 0 && (v4[3] == 170 || v4[3] == 171);
}

std::array<std::uint8_t, 4> extract(const std::array<std::uint8_t, 16>& b, const Layout& l) {
  return {b[l.octets[0]], b[l.octets[1]], b[l.octets[2]], b[l.octets[3]]};
}

bool isPlainIpv6(const IpAddress& a) {
  return a.size() == 16 && !a.isV4Mapped();
}

}  // namespace

std::string Nat64Prefix::text() const {
  return prefix.text() + "/" + std::to_string(length);
}

bool Nat64Prefix::wellKnown() const {
  const std::array<std::uint8_t, 16> wkp{0x00, 0x64, 0xff, 0x9b};
  return length == 96 && bytesOf(prefix) == wkp;
}

bool Nat64Prefix::contains(const IpAddress& address) const {
  return isPlainIpv6(address) && prefixOf(address, length) == prefix;
}

std::optional<IpAddress> Nat64Prefix::embedded(const IpAddress& address) const {
  const Layout* l = layoutFor(length);
  if (l == nullptr || !contains(address))
    return std::nullopt;
  return IpAddress::v4(extract(bytesOf(address), *l));
}

IpAddress Nat64Prefix::synthesize(const IpAddress& ipv4) const {
  auto b = bytesOf(prefix);
  const Layout* l = layoutFor(length);
  const IpAddress v4 = ipv4.unmapped();
  if (l != nullptr && v4.isV4()) {
    for (int i = 0; i < 4; ++i)
      b[l->octets[i]] = v4.bytes()[i];
  }
  return IpAddress::v6(b);
}

std::optional<Nat64Prefix> nat64PrefixFrom(const std::vector<IpAddress>& answers) {
  for (const Layout& l : kLayouts) {
    std::optional<IpAddress> agreed;
    bool fits = false;
    for (const IpAddress& a : answers) {
      if (!isPlainIpv6(a))
        continue;
      const auto b = bytesOf(a);
      if (!isWellKnownIpv4(extract(b, l)) || (l.length < 96 && b[8] != 0)) {
        fits = false;
        break;
      }
      const IpAddress prefix = prefixOf(a, l.length);
      if (agreed && !(*agreed == prefix)) {
        fits = false;
        break;
      }
      agreed = prefix;
      fits = true;
    }
    if (fits && agreed)
      return Nat64Prefix{*agreed, l.length};
  }
  return std::nullopt;
}

}  // namespace zelvo
