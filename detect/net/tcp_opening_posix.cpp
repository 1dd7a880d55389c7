#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/tcp_opening.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

// A non-blocking TCP socket of `local`'s family bound to it, the port shared with our other
// sockets on it: SO_REUSEADDR lets sockets that never listen share a port on Linux, and
// SO_REUSEPORT is what the BSDs and macOS ask for the same.
Result<int> boundSocket(const Endpoint& local) {
  const Endpoint plain{local.address.unmapped(), local.port};
  const bool ipv6 = !plain.address.isV4();
  OwnedSocket fd(
      ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0)
    return systemError("socket");
  const int on = 1;
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return systemError("setsockopt");
#ifdef SO_REUSEPORT
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
    return systemError("setsockopt");
#endif
  if (ipv6) {
    if (setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
      return systemError("setsockopt");
  }
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::bind(fd.get(), address.get(), address.length) != 0)
    return systemError("bind");
  return fd.release();
}

Error setHops(int fd, bool ipv6, int hops) {
  if (ipv6)
    return setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops) == 0
               ? Error()
               : systemError("setsockopt");
  return setsockopt(fd, IPPROTO_IP, IP_TTL, &hops, sizeof hops) == 0 ? Error()
                                                                     : systemError("setsockopt");
}

// connect() on a non-blocking socket: under way is not a failure.
Error startConnect(int fd, const Endpoint& to) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const SocketAddress address = toSocketAddress(plain, !plain.address.isV4());
  if (::connect(fd, address.get(), address.length) != 0 && errno != EINPROGRESS)
    return systemError("connect");
  return Error();
}

}  // namespace

Result<TcpPortHold> TcpPortHold::bind(const Endpoint& local) {
  auto fd = boundSocket(local);
  if (!fd)
    return fd.error();
  OwnedSocket owned(*fd);
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(owned.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return systemError("getsockname");
  const std::uint16_t port = fromSocketAddress(storage).port;
  if (::listen(owned.get(), 4) != 0)
    return systemError("listen");
  return TcpPortHold(owned.release(), port);
}

Result<std::optional<AcceptedStream>> TcpPortHold::accept(Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  const auto remaining =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(remaining, 0, 60'000)));
  if (ready < 0 && errno != EINTR)
    return systemError("poll");
  if (ready <= 0)
    return std::optional<AcceptedStream>();
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  const int in =
      ::accept4(fd, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (in < 0)  // gone again before we took it: a reset, or another thread
    return std::optional<AcceptedStream>();
  return std::optional<AcceptedStream>(
      AcceptedStream{TcpOpening::adopt(in), fromSocketAddress(storage)});
}

Result<TcpOpening> TcpOpening::start(const Endpoint& local, const Endpoint& to, int hops) {
  auto fd = boundSocket(local);
  if (!fd)
    return fd.error();
  TcpOpening opening(*fd);
  opening.ipv6_ = !to.address.unmapped().isV4();
  if (hops > 0) {
    if (Error e = setHops(*fd, opening.ipv6_, hops); e.failed())
      return e;
  }
  if (Error e = startConnect(*fd, to); e.failed())
    return e;
  return opening;
}

Error TcpOpening::restoreHops() {
  // -1 is the route's default for IPV6_UNICAST_HOPS; IP_TTL wants a number.
  return setHops(static_cast<int>(handle_), ipv6_, ipv6_ ? -1 : 64);
}

Result<bool> TcpOpening::waitConnected(Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(remaining, 0, 60'000)));
    if (ready < 0 && errno != EINTR)
      return systemError("poll");
    if (ready > 0)
      break;
    if (ready == 0 && remaining <= 0)
      return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return systemError("getsockopt");
  if (error != 0)
    return systemError("connect", error);
  return true;
}

}  // namespace zelvo
