// What kind of address a router or a STUN server reports: whether it can be a public address at
// all, and if not, which reserved range it comes from. The double NAT and carrier-grade NAT
// verdicts rest on this.
#pragma once

#include "detect/base/endpoint.h"
#include "detect/base/message.h"

namespace zelvo {

enum class AddressClass {
  Public,
  Private,        // RFC 1918: 10/8, 172.16/12, 192.168/16 (and IPv6 fc00::/7)
  SharedCgnat,    // RFC 6598: 100.64.0.0/10, the space of carrier-grade NAT
  Loopback,       // 127/8, ::1
  LinkLocal,      // 169.254/16, fe80::/10
  Unspecified,    // 0.0.0.0/8, ::
  OtherReserved,  // documentation, benchmarking, multicast, class E, 192.0.0/24 and the like
};

AddressClass classifyAddress(const IpAddress& address);

// The words for the class ("public", "private", "shared (carrier-grade NAT)", ...).
MessageId addressClassName(AddressClass c);

}  // namespace zelvo
