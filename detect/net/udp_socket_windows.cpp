#include "detect/net/socket_headers.h"
// mswsock.h needs the Winsock types first.
#include <mswsock.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

bool setIpv6Only(SOCKET s, bool on) {
  const DWORD value = on ? 1 : 0;
  return setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0;
}

bool hostSupportsV4MappedAddresses() {
  OwnedSocket probe(::socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP));
  if (probe.get() != INVALID_SOCKET) {
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
    if (setIpv6Only(probe.get(), false) &&
        ::bind(probe.get(), reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0) {
      return true;
    }
  }
  OwnedSocket v4(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  return v4.get() == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT;
}

bool useIpv6Socket() {
  platform::startSockets();
  static const bool decided = hostSupportsV4MappedAddresses();
  return decided;
}

SOCKET native(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// Waits until the socket is readable (or writable) or the deadline passes. The remaining time is
// worked out afresh before every wait, so the deadline stays absolute.
Error waitUntilReady(SOCKET s, bool forWriting, const std::optional<Deadline>& deadline) {
  for (bool last = false;;) {
    if (last)
      return deadlinePassed();
    timeval timeout{};
    timeval* wait = nullptr;
    if (deadline) {
      auto remaining = *deadline - Clock::now();
      // Past the deadline, one look without waiting still takes what arrived in time: a process
      // that was not scheduled until after its deadline must not ignore a queued reply.
      if (remaining <= Clock::duration::zero()) {
        remaining = Clock::duration::zero();
        last = true;
      }
      // Rounded up, so select never wakes a hair early and spins until the deadline.
      const auto us = std::chrono::ceil<std::chrono::microseconds>(remaining).count();
      timeout.tv_sec = static_cast<long>(us / 1'000'000);
      timeout.tv_usec = static_cast<long>(us % 1'000'000);
      wait = &timeout;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    const int ready =
        select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, wait);
    if (ready > 0)
      return Error();
    if (ready == SOCKET_ERROR)
      return systemError("select");
  }
}

}  // namespace

Result<UdpSocket> UdpSocket::bindDirect(const Endpoint& local) {
  const bool ipv6 = useIpv6Socket() || !local.address.unmapped().isV4();
  OwnedSocket s(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (s.get() == INVALID_SOCKET)
    return systemError("socket");

  // Windows makes IPv6 sockets IPv6-only unless told otherwise.
  if (ipv6 && !setIpv6Only(s.get(), false))
    return systemError("setsockopt");

  const SocketAddress address = toBindAddress(local, ipv6);
  if (::bind(s.get(), address.get(), address.length) == SOCKET_ERROR)
    return systemError("bind");

  // Without this, an ICMP port-unreachable for one datagram makes a later recvfrom fail with
  // WSAECONNRESET, cutting short the wait for a reply that may still come from elsewhere.
  BOOL report = FALSE;
  DWORD returned = 0;
  if (WSAIoctl(s.get(), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
               nullptr) == SOCKET_ERROR) {
    return systemError("wsaioctl");
  }
  return UdpSocket(static_cast<Handle>(s.release()), ipv6);
}

Result<Endpoint> UdpSocket::localEndpoint() const {
  sockaddr_storage storage{};
  int length = sizeof storage;
  if (getsockname(native(handle_), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return systemError("getsockname");
  }
  return fromSocketAddress(storage);
}

Error UdpSocket::setHopLimit(int hops) {
  const SOCKET s = static_cast<SOCKET>(handle_);
  const DWORD value = hops > 0 ? static_cast<DWORD>(hops) : 128;  // Windows' own default
  if (ipv6_ && setsockopt(s, IPPROTO_IPV6, IPV6_UNICAST_HOPS, reinterpret_cast<const char*>(&value),
                          sizeof value) != 0)
    return systemError("setsockopt");
  // A dual-stack socket takes IPv4 options for what it sends to IPv4-mapped addresses.
  if (setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&value), sizeof value) != 0 &&
      !ipv6_)
    return systemError("setsockopt");
  return Error();
}

Error UdpSocket::sendDirect(const Endpoint& to, std::span<const std::uint8_t> bytes) {
  if (!ipv6_ && !to.address.unmapped().isV4())
    return systemError("sendto", WSAEAFNOSUPPORT);
  if (Error e = waitUntilReady(native(handle_), true, deadline_); e.failed())
    return e;
  const SocketAddress address = toSocketAddress(to, ipv6_);
  if (::sendto(native(handle_), reinterpret_cast<const char*>(bytes.data()),
               static_cast<int>(bytes.size()), 0, address.get(),
               static_cast<int>(address.length)) == SOCKET_ERROR) {
    return systemError("sendto");
  }
  return Error();
}

Result<Datagram> UdpSocket::receiveDirect(std::span<std::uint8_t> buffer) {
  for (;;) {
    if (Error e = waitUntilReady(native(handle_), false, deadline_); e.failed())
      return e;
    sockaddr_storage from{};
    int fromLength = sizeof from;
    const int n = ::recvfrom(native(handle_), reinterpret_cast<char*>(buffer.data()),
                             static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLength);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      // An ICMP report about an earlier datagram is not an answer: keep waiting.
      if (code == WSAECONNRESET || code == WSAEWOULDBLOCK || code == WSAEINTR)
        continue;
      // Winsock fills the buffer and drops the rest; a cut reply must not pass for a whole one.
      if (code == WSAEMSGSIZE)
        return Datagram{buffer.size(), fromSocketAddress(from), true};
      return systemError("recvfrom", code);
    }
    return Datagram{static_cast<std::size_t>(n), fromSocketAddress(from)};
  }
}

Result<IpAddress> localAddressToward(const Endpoint& destination) {
  platform::startSockets();
  const Endpoint plain{destination.address.unmapped(), destination.port};
  const bool ipv6 = !plain.address.isV4();
  OwnedSocket s(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (s.get() == INVALID_SOCKET)
    return systemError("socket");
  // Connecting a UDP socket only picks a route and a source address; nothing is sent.
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(s.get(), address.get(), static_cast<int>(address.length)) == SOCKET_ERROR) {
    return systemError("connect");
  }
  sockaddr_storage local{};
  int length = sizeof local;
  if (getsockname(s.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return systemError("getsockname");
  }
  return fromSocketAddress(local).address;
}

}  // namespace zelvo
