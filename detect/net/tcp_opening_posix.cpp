/*
 * Runs both ways a direct connection can come about on POSIX systems. TcpOpening::start binds the
 * shared local port and sends the SYN, waitConnected polls until the connect has an outcome, and
 * take() then hands the descriptor to a TcpStream. TcpPortHold::accept covers the other way, a
 * peer's connection arriving at the listening port. Sockets are non-blocking throughout, so the
 * waiting happens in poll, measured against an absolute deadline.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/tcp_opening.h"
#include "detect/net/tcp_socket.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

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
  // The address is built in the family of `to`, while start() makes the socket in the family of
  // `local`, so the two endpoints must agree.
  const Endpoint plain{to.address.unmapped(), to.port};
  const SocketAddress address = toSocketAddress(plain, !plain.address.isV4());
  if (::connect(fd, address.get(), address.length) != 0 && errno != EINPROGRESS)
    return systemError("connect");
  return Error();
}

}  // namespace

Result<std::optional<AcceptedStream>> TcpPortHold::accept(Deadline deadline) {
  if (!listening_)
    return Error("accept: the port is held without listening");
  const int fd = static_cast<int>(handle_);
  const auto remaining =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd p{fd, POLLIN, 0};
  // The lower clamp matters because poll takes a negative timeout as endless. A deadline already
  // past gives 0, which still picks up a connection that is waiting. This is a single poll of at
  // most 60 s, so none can also come back before a distant deadline, as it does after a signal.
  const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(remaining, 0, 60'000)));
  if (ready < 0 && errno != EINTR)
    return systemError("poll");
  if (ready <= 0)
    return std::optional<AcceptedStream>();
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
  // set it here, along with close-on-exec.
  const int in =
      ::accept4(fd, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (in < 0)  // gone again before we took it: a reset, or another thread
    return std::optional<AcceptedStream>();
  return std::optional<AcceptedStream>(
      AcceptedStream{TcpOpening::adopt(in), fromSocketAddress(storage)});
}

Result<TcpOpening> TcpOpening::start(const Endpoint& local, const Endpoint& to, int hops) {
  const Endpoint plain{local.address.unmapped(), local.port};
  auto fd = platform::sharedTcpSocket(plain, !plain.address.isV4());
  if (!fd)
    return fd.error();
  // From here `opening` owns the descriptor and closes it on the early returns; *fd is still used
  // as a plain number.
  TcpOpening opening(*fd);
  opening.ipv6_ = !to.address.unmapped().isV4();
  // Has to come before the connect, which sends the first SYN. With 0 the socket keeps the
  // system's hop limit.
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
    // Long waits go in slices: 150 s left means polls of 60, 60 and 30 s, and a signal just starts
    // another round with the time recomputed.
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(remaining, 0, 60'000)));
    if (ready < 0 && errno != EINTR)
      return systemError("poll");
    if (ready > 0)
      break;
    // Tested after the poll, so a connection that is already up counts as true even when the
    // deadline has passed.
    if (ready == 0 && remaining <= 0)
      return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // Poll also wakes for a refused or reset connect, so waking alone proves nothing; SO_ERROR holds
  // the result, 0 for a connection made.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return systemError("getsockopt");
  if (error != 0)
    return systemError("connect", error);
  return true;
}

}  // namespace zelvo
