#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/tcp_socket.h"
#include "detect/net/tcp_stream.h"

namespace zelvo {

namespace {

using platform::systemError;

Error waitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0)
      return deadlinePassed();
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(remaining, 60'000)));
    if (ready > 0)
      return Error();
    if (ready < 0 && errno != EINTR)
      return systemError("poll");
  }
}

}  // namespace

Result<TcpStream> TcpStream::connect(const Endpoint& to, Deadline deadline) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const bool ipv6 = !plain.address.isV4();
  auto fd = platform::tcpSocket(ipv6);
  if (!fd)
    return fd.error();
  TcpStream stream(*fd);  // closes the descriptor on every early return below
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(*fd, address.get(), address.length) != 0) {
    if (errno != EINPROGRESS)
      return systemError("connect");
    if (Error e = waitFor(*fd, POLLOUT, deadline); e.failed())
      return e.within("connect");
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(*fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
      return systemError("getsockopt");
    if (error != 0)
      return systemError("connect", error);
  }
  return stream;
}

Result<TcpStream> TcpStream::startConnect(const Endpoint& from, const Endpoint& to) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const bool ipv6 = !plain.address.isV4();
  auto fd = platform::sharedTcpSocket(from, ipv6);
  if (!fd)
    return fd.error();
  TcpStream stream(*fd);  // closes the descriptor on every early return below
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(*fd, address.get(), address.length) != 0) {
    if (errno != EINPROGRESS)
      return systemError("connect");
    stream.connecting_ = true;
  }
  return stream;
}

Result<bool> TcpStream::connectOutcome() const {
  const int fd = static_cast<int>(handle_);
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return systemError("getsockopt");
  if (error != 0)
    return systemError("connect", error);
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

Result<Endpoint> TcpStream::localEndpoint() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return systemError("getsockname");
  return fromSocketAddress(storage);
}

Error TcpStream::sendAll(std::span<const std::uint8_t> bytes, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    if (Error e = waitFor(fd, POLLOUT, deadline); e.failed())
      return e.within("send");
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      return systemError("send");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Error();
}

Result<std::size_t> TcpStream::receiveSome(std::span<std::uint8_t> buffer, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    if (Error e = waitFor(fd, POLLIN, deadline); e.failed())
      return e.within("recv");
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return systemError("recv");
  }
}

}  // namespace zelvo
