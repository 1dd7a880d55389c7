#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "detect/net/route_interface.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

struct FreeList {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

// Linux picks the route's source address from the interface the route leaves by, so the
// interface holding it is that one; a source address held twice (rare, and then usually the
// same link) names the first.
Result<NetworkInterface> interfaceToward(const Endpoint& destination) {
  auto source = localAddressToward(destination);
  if (!source)
    return source.error();
  const IpAddress wanted = source->unmapped();
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0)
    return platform::systemError("getifaddrs", errno);
  const std::unique_ptr<ifaddrs, FreeList> list(raw);
  for (const ifaddrs* i = list.get(); i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_name == nullptr)
      continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, i->ifa_addr,
                family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    if (fromSocketAddress(storage).address.unmapped() == wanted) {
      NetworkInterface link;
      link.name = i->ifa_name;
      link.pointToPoint = (i->ifa_flags & IFF_POINTOPOINT) != 0;
      return link;
    }
  }
  return Error("no interface holds " + wanted.text());
}

}  // namespace zelvo
