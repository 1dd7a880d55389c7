// The addresses this host holds on its interfaces, both families, from the platform's own list
// (getifaddrs on POSIX, GetAdaptersAddresses on Windows): whether it has IPv6 beyond link-local,
// and whether an IPv4 address is a 464XLAT CLAT's. Nothing is sent.
#pragma once

#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

Result<std::vector<IpAddress>> localAddresses();

}  // namespace zelvo
