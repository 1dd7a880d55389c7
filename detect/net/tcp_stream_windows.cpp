#include "detect/net/socket_headers.h"

#include <algorithm>
#include <utility>

#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/tcp_socket.h"
#include "detect/net/tcp_stream.h"

namespace zelvo {

namespace {

using platform::systemError;

SOCKET native(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// Winsock reports a failed non-blocking connect in the exception set, not the write set.
Error waitFor(SOCKET s, bool writing, Deadline deadline) {
  for (;;) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero())
      return deadlinePassed();
    const auto us = std::chrono::ceil<std::chrono::microseconds>(remaining).count();
    timeval timeout{static_cast<long>(us / 1'000'000), static_cast<long>(us % 1'000'000)};
    fd_set set, failed;
    FD_ZERO(&set);
    FD_SET(s, &set);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    const int ready =
        select(0, writing ? nullptr : &set, writing ? &set : nullptr, &failed, &timeout);
    if (ready > 0)
      return Error();
    if (ready == SOCKET_ERROR)
      return systemError("select");
  }
}

}  // namespace

Result<TcpStream> TcpStream::connect(const Endpoint& to, Deadline deadline) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const bool ipv6 = !plain.address.isV4();
  auto s = platform::tcpSocket(ipv6);
  if (!s)
    return s.error();
  TcpStream stream(static_cast<Handle>(*s));
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(*s, address.get(), static_cast<int>(address.length)) == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK)
      return systemError("connect");
    if (Error e = waitFor(*s, true, deadline); e.failed())
      return e.within("connect");
    int error = 0;
    int length = sizeof error;
    if (getsockopt(*s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
      return systemError("getsockopt");
    if (error != 0)
      return systemError("connect", error);
  }
  return stream;
}

Result<TcpStream> TcpStream::startConnect(const Endpoint& from, const Endpoint& to) {
  const Endpoint plain{to.address.unmapped(), to.port};
  const bool ipv6 = !plain.address.isV4();
  auto s = platform::sharedTcpSocket(from, ipv6);
  if (!s)
    return s.error();
  TcpStream stream(static_cast<Handle>(*s));
  const SocketAddress address = toSocketAddress(plain, ipv6);
  if (::connect(*s, address.get(), static_cast<int>(address.length)) == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK)
      return systemError("connect");
    stream.connecting_ = true;
  }
  return stream;
}

Result<bool> TcpStream::connectOutcome() const {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(native(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
      0)
    return systemError("getsockopt");
  if (error != 0)
    return systemError("connect", error);
  sockaddr_storage peer{};
  int peerLength = sizeof peer;
  return getpeername(native(handle_), reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

Result<Endpoint> TcpStream::localEndpoint() const {
  sockaddr_storage storage{};
  int length = sizeof storage;
  if (getsockname(native(handle_), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return systemError("getsockname");
  return fromSocketAddress(storage);
}

Error TcpStream::sendAll(std::span<const std::uint8_t> bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (Error e = waitFor(native(handle_), true, deadline); e.failed())
      return e.within("send");
    const int n = ::send(native(handle_), reinterpret_cast<const char*>(bytes.data()),
                         static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK)
        continue;
      return systemError("send");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Error();
}

Result<std::size_t> TcpStream::receiveSome(std::span<std::uint8_t> buffer, Deadline deadline) {
  for (;;) {
    if (Error e = waitFor(native(handle_), false, deadline); e.failed())
      return e.within("recv");
    const int n = ::recv(native(handle_), reinterpret_cast<char*>(buffer.data()),
                         static_cast<int>(std::min<std::size_t>(buffer.size(), 1 << 20)), 0);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (WSAGetLastError() != WSAEWOULDBLOCK)
      return systemError("recv");
  }
}

}  // namespace zelvo
