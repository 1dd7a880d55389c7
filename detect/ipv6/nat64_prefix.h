// The NAT64 prefix, read from what DNS64 made of ipv4only.arpa (RFC 7050). That name has only
// A records, 192.0.0.170 and 192.0.0.171; an AAAA answer for it can only have been synthesized,
// and where the resolver put those addresses inside it tells the prefix and its length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"

namespace zelvo {

// The name whose AAAA answers give the prefix away.
inline constexpr const char* kIpv4OnlyName = "ipv4only.arpa";

struct Nat64Prefix {
  IpAddress prefix;  // the bits past `length` are zero
  int length = 96;   // 32, 40, 48, 56, 64 or 96 (RFC 6052 section 2.2)

  std::string text() const;  // "64:ff9b::/96"
  bool wellKnown() const;    // 64:ff9b::/96 (RFC 6052 section 2.1)
  bool contains(const IpAddress& address) const;
  // The IPv4 address held inside `address` at this prefix's place, none if not under it.
  std::optional<IpAddress> embedded(const IpAddress& address) const;
  // The IPv6 address that reaches `ipv4` through this NAT64.
  IpAddress synthesize(const IpAddress& ipv4) const;
};

// The prefix every one of `answers` agrees on, with one of the well-known addresses embedded at
// its place in each; none if no answer is synthesized (no DNS64) or they disagree. An address may
// hold the well-known address at more than one place; the other answer tells them apart, and
// where both still fit, the longest prefix, which DNS64 servers use most, is taken.
std::optional<Nat64Prefix> nat64PrefixFrom(const std::vector<IpAddress>& answers);

}  // namespace zelvo
