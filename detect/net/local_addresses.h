// The addresses this host holds on its interfaces, both families, from the platform's own list
// (getifaddrs on POSIX, GetAdaptersAddresses on Windows): whether it has IPv6 beyond link-local,
// and whether an IPv4 address is a 464XLAT CLAT's. Nothing is sent.
#pragma once

#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

Result<std::vector<IpAddress>> localAddresses();

// An IPv6 address that can reach beyond the link: not loopback, link-local, multicast,
// unspecified nor IPv4-mapped. Unique local addresses count: behind NPTv6 a host holds one.
bool isRoutableIpv6(const IpAddress& address);

}  // namespace zelvo
