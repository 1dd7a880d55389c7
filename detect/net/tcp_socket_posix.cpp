#include "detect/net/tcp_socket.h"

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"

namespace zelvo::platform {

Result<NativeSocket> tcpSocket(bool ipv6) {
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return systemError("socket");
  return fd;
}

// SO_REUSEADDR lets sockets that never listen share a port on Linux, SO_REUSEPORT lets them share
// it with a listener too; the BSDs and macOS ask SO_REUSEPORT for either.
Result<NativeSocket> sharedTcpSocket(const Endpoint& local, bool ipv6) {
  auto made = tcpSocket(ipv6);
  if (!made)
    return made.error();
  OwnedSocket fd(*made);
  const int on = 1;
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return systemError("setsockopt(SO_REUSEADDR)");
#ifdef SO_REUSEPORT
  if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
    return systemError("setsockopt(SO_REUSEPORT)");
#endif
  if (ipv6 && setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
    return systemError("setsockopt(IPV6_V6ONLY)");
  const SocketAddress address = toBindAddress(local, ipv6);
  if (::bind(fd.get(), address.get(), address.length) != 0)
    return systemError("bind");
  return fd.release();
}

Result<std::uint16_t> boundPort(NativeSocket socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return systemError("getsockname");
  return fromSocketAddress(storage).port;
}

}  // namespace zelvo::platform
