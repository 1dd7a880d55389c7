#include "detect/net/socket_address.h"

#include <cstring>

namespace zelvo {

SocketAddress toSocketAddress(const Endpoint& endpoint, bool ipv6Socket) {
  SocketAddress out;
  const IpAddress address = ipv6Socket ? endpoint.address.mapped() : endpoint.address.unmapped();
  if (address.isV4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(endpoint.port);
    std::memcpy(&in->sin_addr, address.bytes().data(), 4);
    out.length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(endpoint.port);
    std::memcpy(&in6->sin6_addr, address.bytes().data(), 16);
    out.length = sizeof(sockaddr_in6);
  }
  return out;
}

SocketAddress toBindAddress(const Endpoint& local, bool ipv6Socket) {
  Endpoint bindTo = local;
  if (ipv6Socket && local.address.unmapped().isV4() && local.address.isUnspecified()) {
    bindTo.address = IpAddress::v6({});
  } else if (!ipv6Socket && local.address.isUnspecified()) {
    bindTo.address = IpAddress::v4({});
  }
  return toSocketAddress(bindTo, ipv6Socket);
}

Endpoint fromSocketAddress(const sockaddr_storage& storage) {
  if (storage.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
    std::array<std::uint8_t, 4> b;
    std::memcpy(b.data(), &in.sin_addr, 4);
    return Endpoint{IpAddress::v4(b), ntohs(in.sin_port)};
  }
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
  std::array<std::uint8_t, 16> b;
  std::memcpy(b.data(), &in6.sin6_addr, 16);
  return Endpoint{IpAddress::v6(b).unmapped(), ntohs(in6.sin6_port)};
}

}  // namespace zelvo
