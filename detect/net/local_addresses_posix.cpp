#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "detect/net/local_addresses.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"

namespace zelvo {

namespace {

struct FreeList {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

Result<std::vector<InterfaceAddress>> interfaceAddresses() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0)
    return platform::systemError("getifaddrs", errno);
  const std::unique_ptr<ifaddrs, FreeList> list(raw);
  std::vector<InterfaceAddress> held;
  for (const ifaddrs* i = list.get(); i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr)
      continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, i->ifa_addr,
                family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    InterfaceAddress& a = held.emplace_back();
    a.address = fromSocketAddress(storage).address;
    if (i->ifa_name != nullptr)
      a.link.name = i->ifa_name;
    a.link.pointToPoint = (i->ifa_flags & IFF_POINTOPOINT) != 0;
  }
  return held;
}

}  // namespace zelvo
