// Conversions between our endpoints and the socket API's sockaddr records, shared by the POSIX
// and Winsock implementations of the socket layer.
#pragma once

#include "detect/base/endpoint.h"
#include "detect/net/socket_headers.h"

namespace zelvo {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// For a socket of the given family: an IPv6 socket reaches IPv4 peers through ::ffff:a.b.c.d.
SocketAddress toSocketAddress(const Endpoint& endpoint, bool ipv6Socket);

// The address to bind `local` to. The wildcard of an IPv6 socket is ::, not ::ffff:0.0.0.0, which
// would accept IPv4 only; an IPv4 socket's is 0.0.0.0, whichever family's wildcard `local` names.
SocketAddress toBindAddress(const Endpoint& local, bool ipv6Socket);

// IPv4-mapped senders come back as plain IPv4.
Endpoint fromSocketAddress(const sockaddr_storage& storage);

}  // namespace zelvo
