// The addresses this host holds on its interfaces, both families, from the platform's own list
// (getifaddrs on POSIX, GetAdaptersAddresses on Windows), each with the interface holding it:
// whether it has IPv6 beyond link-local, whether an IPv4 address is a 464XLAT CLAT's, and which
// interface a route's source address belongs to. Nothing is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

struct NetworkInterface {
  // The kernel's name on Linux; the adapter's friendly name on Windows, as the user sees it.
  std::string name;
  // Windows only: the driver's description ("Wintun Userspace Tunnel", "TAP-Windows Adapter V9")
  // and the IANA interface type (IF_TYPE_*), 0 where the platform gives none.
  std::string description;
  std::uint32_t ifType = 0;
  // IFF_POINTOPOINT on Linux: a link with one peer and no neighbours to find.
  bool pointToPoint = false;
  // The routing table's indexes for it (Windows: IfIndex, Ipv6IfIndex), 0 where not given.
  std::uint32_t index4 = 0, index6 = 0;
};

struct InterfaceAddress {
  IpAddress address;
  NetworkInterface link;
};

// Every unicast address of both families, in the platform's order: one implementation file per
// platform.
Result<std::vector<InterfaceAddress>> interfaceAddresses();

Result<std::vector<IpAddress>> localAddresses();

// An IPv6 address that can reach beyond the link: not loopback, link-local, multicast,
// unspecified nor IPv4-mapped. Unique local addresses count: behind NPTv6 a host holds one.
bool isRoutableIpv6(const IpAddress& address);

}  // namespace zelvo
