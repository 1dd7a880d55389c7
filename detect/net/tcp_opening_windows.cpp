/*
 * Runs the Winsock side of a simultaneous open. TcpOpening::start binds the shared port and begins
 * a non-blocking connect, waitConnected waits in select for its outcome, and take() then passes
 * the socket to a TcpStream. TcpPortHold::accept instead takes in a connection that the peer
 * opened to the listening port. Sockets travel between these classes as intptr_t, in which
 * INVALID_SOCKET becomes -1, the value that marks an empty handle.
 */
#include <algorithm>

#include "detect/net/socket_address.h"
#include "detect/net/socket_headers.h"
#include "detect/net/socket_platform.h"
#include "detect/net/tcp_opening.h"
#include "detect/net/tcp_socket.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

// IP_TTL on a TCP socket before connect limits its SYN as it does a datagram.
Error setHops(SOCKET s, bool ipv6, int hops) {
  const DWORD value = static_cast<DWORD>(hops);
  // Each family has its own level and option name, and the pair must match the socket's family or
  // the call fails.
  const int level = ipv6 ? IPPROTO_IPV6 : IPPROTO_IP;
  const int name = ipv6 ? IPV6_UNICAST_HOPS : IP_TTL;
  if (setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value) != 0)
    return systemError("setsockopt");
  return Error();
}

// WSAEWOULDBLOCK is the normal answer of a non-blocking connect: the SYN is on its way and
// waitConnected learns the rest. Any other error ends the attempt here.
Error startConnect(SOCKET s, const Endpoint& to) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const SocketAddress address = toSocketAddress(plain, !plain.address.isV4());
  if (::connect(s, address.get(), static_cast<int>(address.length)) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return systemError("connect");
  return Error();
}

}  // namespace

Result<std::optional<AcceptedStream>> TcpPortHold::accept(Deadline deadline) {
  if (!listening_)
    return Error("accept: the port is held without listening");
  const SOCKET s = static_cast<SOCKET>(handle_);
  // Held at zero for a deadline already past, so select checks once without waiting and can still
  // find a connection in the queue.
  const auto remaining = std::max(deadline - Clock::now(), Clock::duration::zero());
  const auto us = std::chrono::ceil<std::chrono::microseconds>(remaining).count();
  // timeval wants whole seconds and the rest apart: 2,500,000 us becomes 2 s and 500,000 us.
  timeval timeout{static_cast<long>(us / 1'000'000), static_cast<long>(us % 1'000'000)};
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // Winsock ignores the first argument, so 0 will do; its fd_set lists socket handles, and a large
  // handle value is no problem.
  const int ready = select(0, &readable, nullptr, nullptr, &timeout);
  if (ready == SOCKET_ERROR)
    return systemError("select");
  if (ready == 0)
    return std::optional<AcceptedStream>();
  sockaddr_storage storage{};
  int length = sizeof storage;
  const SOCKET in = ::accept(s, reinterpret_cast<sockaddr*>(&storage), &length);
  if (in == INVALID_SOCKET)  // gone again before we took it
    return std::optional<AcceptedStream>();
  // Closes the accepted socket if the mode cannot be set; release() below passes it to the stream.
  OwnedSocket owned(in);
  u_long nonBlocking = 1;
  // The stream's sends and receives do their waiting in select and count on calls that never
  // block, so the mode is set here explicitly.
  if (ioctlsocket(in, FIONBIO, &nonBlocking) != 0)
    return systemError("ioctlsocket");
  return std::optional<AcceptedStream>(AcceptedStream{
      TcpOpening::adopt(static_cast<std::intptr_t>(owned.release())), fromSocketAddress(storage)});
}

Result<TcpOpening> TcpOpening::start(const Endpoint& local, const Endpoint& to, int hops) {
  const Endpoint plain{local.address.unmapped(), local.port};
  auto s = platform::sharedTcpSocket(plain, !plain.address.isV4());
  if (!s)
    return s.error();
  // Takes ownership before anything else can fail, so the error returns below close the socket.
  TcpOpening opening(static_cast<std::intptr_t>(*s));
  opening.ipv6_ = !to.address.unmapped().isV4();
  // The limit must be on the socket before startConnect sends the SYN.
  if (hops > 0) {
    if (Error e = setHops(*s, opening.ipv6_, hops); e.failed())
      return e;
  }
  if (Error e = startConnect(*s, to); e.failed())
    return e;
  return opening;
}

Error TcpOpening::restoreHops() {
  return setHops(static_cast<SOCKET>(handle_), ipv6_, 128);  // Windows' own default
}

// Winsock reports a failed non-blocking connect in the exception set, not the write set.
Result<bool> TcpOpening::waitConnected(Deadline deadline) {
  const SOCKET s = static_cast<SOCKET>(handle_);
  const auto remaining = std::max(deadline - Clock::now(), Clock::duration::zero());
  const auto us = std::chrono::ceil<std::chrono::microseconds>(remaining).count();
  timeval timeout{static_cast<long>(us / 1'000'000), static_cast<long>(us % 1'000'000)};
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  // One select covers all the time left, and a zero timeout still reports a connect that has
  // already ended.
  const int ready = select(0, nullptr, &writable, &failed, &timeout);
  if (ready == SOCKET_ERROR)
    return systemError("select");
  if (ready == 0)
    return false;
  int error = 0;
  int length = sizeof error;
  // Either set may have woken the select, so the socket's own error decides: 0 is a connection
  // made, anything else is why it failed.
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
    return systemError("getsockopt");
  if (error != 0)
    return systemError("connect", error);
  return true;
}

}  // namespace zelvo
