// The parts of the simultaneous-open sockets that read the same on every platform.
#include "detect/net/tcp_opening.h"

#include <utility>

#include "detect/net/socket_platform.h"
#include "detect/net/tcp_socket.h"

namespace zelvo {

namespace {

// Taking the handle by reference lets it be set to -1 here, so move assignment and the destructors
// can call this on an empty or moved-from object and no socket is closed twice.
void closeHandle(std::intptr_t& handle) {
  if (handle != -1)
    platform::closeSocket(static_cast<NativeSocket>(handle));
  handle = -1;
}

}  // namespace

Result<TcpPortHold> TcpPortHold::hold(const Endpoint& local, bool listen) {
  const Endpoint plain{local.address.unmapped(), local.port};
  auto made = platform::sharedTcpSocket(plain, !plain.address.isV4());
  if (!made)
    return made.error();
  // Owns the socket through the error returns below; release() then passes it to the hold.
  platform::OwnedSocket socket(*made);
  // Read back from the socket, since a `local` with port 0 leaves the choice to the system.
  auto port = platform::boundPort(socket.get());
  if (!port)
    return port.error();
  if (listen && ::listen(socket.get(), 4) != 0)
    return platform::systemError("listen");
  return TcpPortHold(static_cast<std::intptr_t>(socket.release()), *port, listen);
}

Result<TcpPortHold> TcpPortHold::bind(const Endpoint& local, Listen listen) {
  if (listen == Listen::Never)
    return hold(local, false);
  auto held = hold(local, true);
  if (!held || listen == Listen::Always)
    return held;
  // The trial bind needs the port really held: if `local` asked for 0 and the system gave 50000, a
  // trial on 0 would get some other free port and prove nothing.
  const Endpoint same{local.address.unmapped(), held->port()};
  if (auto beside = platform::sharedTcpSocket(same, !same.address.isV4())) {
    platform::closeSocket(*beside);
    return held;
  }
  {
    const TcpPortHold listener = std::move(held).value();  // closed before the port is bound again
  }
  // Bound by number, so the caller keeps the port first picked, now without a listener.
  return hold(same, false);
}

TcpPortHold::TcpPortHold(TcpPortHold&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_), listening_(other.listening_) {}

TcpPortHold& TcpPortHold::operator=(TcpPortHold&& other) noexcept {
  if (this != &other) {
    closeHandle(handle_);
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
    listening_ = other.listening_;
  }
  return *this;
}

TcpPortHold::~TcpPortHold() {
  closeHandle(handle_);
}

TcpOpening::TcpOpening(TcpOpening&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

TcpOpening& TcpOpening::operator=(TcpOpening&& other) noexcept {
  if (this != &other) {
    closeHandle(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

TcpOpening::~TcpOpening() {
  closeHandle(handle_);
}

// The stream starts out as not connecting, so waitConnected must have returned true before this
// call.
TcpStream TcpOpening::take() {
  return TcpStream(std::exchange(handle_, -1));
}

}  // namespace zelvo
