#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

bool hostSupportsV4MappedAddresses() {
  OwnedSocket probe(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.get() >= 0) {
    int off = 0;
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
    if (setsockopt(probe.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0 &&
        ::bind(probe.get(), reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0) {
      return true;
    }
  }
  // A host without IPv4 at all still gets the IPv6 socket; any other failure keeps IPv4.
  OwnedSocket v4(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  return v4.get() < 0 && errno == EAFNOSUPPORT;
}

bool useIpv6Socket() {
  static const bool decided = hostSupportsV4MappedAddresses();
  return decided;
}

// Waits until the descriptor is ready for `events` or the deadline passes.
Error waitUntilReady(int fd, short events, const std::optional<Deadline>& deadline) {
  for (bool last = false;;) {
    timespec wait{};
    const timespec* timeout = nullptr;
    if (last)
      return deadlinePassed();
    if (deadline) {
      auto remaining =
          std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now());
      // Past the deadline, one look without waiting still takes what arrived in time: a process
      // that was not scheduled until after its deadline must not ignore a queued reply.
      if (remaining <= std::chrono::nanoseconds::zero()) {
        remaining = std::chrono::nanoseconds::zero();
        last = true;
      }
      // Linux lets a poll oversleep by a thousandth of its timeout (2.5 ms on a 2.5 s wait). A
      // long wait stops that much short; the next turn waits out the rest, which it overruns by
      // microseconds only.
      remaining -= remaining / 1000;
      const auto seconds = std::chrono::floor<std::chrono::seconds>(remaining);
      wait.tv_sec = static_cast<time_t>(seconds.count());
      wait.tv_nsec = static_cast<long>((remaining - seconds).count());
      timeout = &wait;
    }
    pollfd p{fd, events, 0};
    const int ready = ::ppoll(&p, 1, timeout, nullptr);
    if (ready > 0)
      return Error();
    if (ready < 0 && errno != EINTR)
      return systemError("ppoll");
  }
}

}  // namespace

Result<UdpSocket> UdpSocket::bindDirect(const Endpoint& local) {
  const bool ipv6 = useIpv6Socket() || !local.address.unmapped().isV4();
  OwnedSocket fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0)
    return systemError("socket");

  if (ipv6) {
    int off = 0;
    if (setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) {
      return systemError("setsockopt");
    }
  }
  const SocketAddress address = toBindAddress(local, ipv6);
  if (::bind(fd.get(), address.get(), address.length) != 0)
    return systemError("bind");
  // Unconnected UDP sockets on POSIX never see ICMP errors, so nothing has to be switched off.
  return UdpSocket(fd.release(), ipv6);
}

Result<Endpoint> UdpSocket::localEndpoint() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return systemError("getsockname");
  }
  return fromSocketAddress(storage);
}

Error UdpSocket::setHopLimit(int hops) {
  const int fd = static_cast<int>(handle_);
  const int value = hops > 0 ? hops : -1;  // -1: the route's default, for both options
  if (ipv6_ && setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &value, sizeof value) != 0)
    return systemError("setsockopt");
  // Linux takes IP_TTL on an IPv6 socket too, for what it sends to IPv4-mapped addresses; the
  // default has to be given as a number there.
  const int ttl = hops > 0 ? hops : 64;
  if (setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 && !ipv6_)
    return systemError("setsockopt");
  return Error();
}

Error UdpSocket::sendDirect(const Endpoint& to, std::span<const std::uint8_t> bytes) {
  if (!ipv6_ && !to.address.unmapped().isV4())
    return systemError("sendto", EAFNOSUPPORT);
  const int fd = static_cast<int>(handle_);
  if (Error e = waitUntilReady(fd, POLLOUT, deadline_); e.failed())
    return e;
  const SocketAddress address = toSocketAddress(to, ipv6_);
  for (;;) {
    if (::sendto(fd, bytes.data(), bytes.size(), 0, address.get(), address.length) >= 0) {
      return Error();
    }
    if (errno != EINTR)
      return systemError("sendto");
  }
}

Result<Datagram> UdpSocket::receiveDirect(std::span<std::uint8_t> buffer) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    if (Error e = waitUntilReady(fd, POLLIN, deadline_); e.failed())
      return e;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the kernel report the datagram's real length, so an oversize one shows.
    const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
      // ECONNREFUSED is an ICMP report about an earlier datagram: not an answer, keep waiting.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) {
        continue;
      }
      return systemError("recvfrom");
    }
    if (static_cast<std::size_t>(n) > buffer.size())
      return Datagram{buffer.size(), fromSocketAddress(from), true};
    return Datagram{static_cast<std::size_t>(n), fromSocketAddress(from)};
  }
}

Result<IpAddress> localAddressToward(const Endpoint& destination) {
  const Endpoint plain{destination.address.unmapped(), destination.port};
  const bool ipv6 = !plain.address.isV4();
  OwnedSocket fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0)
    return systemError("socket");
  // Connecting a UDP socket only picks a route and a source address; nothing is sent.
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(fd.get(), address.get(), address.length) != 0)
    return systemError("connect");
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return systemError("getsockname");
  }
  return fromSocketAddress(local).address;
}

}  // namespace zelvo
