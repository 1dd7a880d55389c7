/*
 * Makes the non-blocking Winsock TCP sockets that streams and openings are built on.
 * sharedTcpSocket takes one from tcpSocket, sets its options and binds it, and boundPort then
 * tells which port it got. Until a function succeeds an OwnedSocket closes the socket on failure;
 * after that the caller owns the raw handle and has to close it.
 */
#include "detect/net/tcp_socket.h"

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"

namespace zelvo::platform {

Result<NativeSocket> tcpSocket(bool ipv6) {
  // Winsock must be started before socket() can work, and both ways of making a socket here pass
  // through this line.
  startSockets();
  OwnedSocket s(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.valid())
    return systemError("socket");
  u_long nonBlocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0)
    return systemError("ioctlsocket");
  return s.release();
}

// Winsock's SO_REUSEADDR is its only way to share a port, and lets a socket bind one another
// socket holds, listening or not (tcp_stream.h).
Result<NativeSocket> sharedTcpSocket(const Endpoint& local, bool ipv6) {
  auto made = tcpSocket(ipv6);
  if (!made)
    return made.error();
  OwnedSocket s(*made);
  const BOOL on = TRUE;
  // Sharing has to be asked for before bind, which is where Windows decides whether a port in use
  // may be taken.
  if (setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0)
    return systemError("setsockopt(SO_REUSEADDR)");
  const DWORD v6only = 1;
  if (ipv6 && setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6only),
                         sizeof v6only) != 0)
    return systemError("setsockopt(IPV6_V6ONLY)");
  const SocketAddress address = toBindAddress(local, ipv6);
  if (::bind(s.get(), address.get(), static_cast<int>(address.length)) != 0)
    return systemError("bind");
  return s.release();
}

// Call it after bind: Winsock fails getsockname on a socket that has no address yet.
Result<std::uint16_t> boundPort(NativeSocket socket) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return systemError("getsockname");
  return fromSocketAddress(storage).port;
}

}  // namespace zelvo::platform
