// The parts of the socket layer that read the same on every platform.
#include "detect/net/udp_socket.h"

#include <utility>

#include "detect/net/socket_platform.h"

namespace zelvo {

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kInvalid)),
      ipv6_(other.ipv6_),
      deadline_(other.deadline_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
    ipv6_ = other.ipv6_;
    deadline_ = other.deadline_;
  }
  return *this;
}

void UdpSocket::close() {
  if (handle_ != kInvalid)
    platform::closeSocket(static_cast<NativeSocket>(handle_));
  handle_ = kInvalid;
}

UdpSocket::~UdpSocket() {
  close();
}

bool UdpSocket::isOpen() const {
  return handle_ != kInvalid;
}

}  // namespace zelvo
