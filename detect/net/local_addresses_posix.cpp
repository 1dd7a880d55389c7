#include <ifaddrs.h>

#include <cerrno>
#include <cstring>

#include "detect/net/local_addresses.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"

namespace zelvo {

Result<std::vector<IpAddress>> localAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return platform::systemError("getifaddrs", errno);
  std::vector<IpAddress> addresses;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr)
      continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, i->ifa_addr,
                family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    addresses.push_back(fromSocketAddress(storage).address);
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace zelvo
