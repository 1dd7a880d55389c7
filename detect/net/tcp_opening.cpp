// The parts of the simultaneous-open sockets that read the same on every platform.
#include "detect/net/tcp_opening.h"

#include <utility>

#include "detect/net/socket_platform.h"

namespace zelvo {

namespace {

void closeHandle(std::intptr_t& handle) {
  if (handle != -1)
    platform::closeSocket(static_cast<NativeSocket>(handle));
  handle = -1;
}

}  // namespace

TcpPortHold::TcpPortHold(TcpPortHold&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

TcpPortHold& TcpPortHold::operator=(TcpPortHold&& other) noexcept {
  if (this != &other) {
    closeHandle(handle_);
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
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

TcpStream TcpOpening::take() {
  return TcpStream(std::exchange(handle_, -1));
}

}  // namespace zelvo
