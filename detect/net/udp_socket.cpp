// The parts of the socket layer that read the same on every platform: ownership, and the SOCKS5
// relay a socket's datagrams may go through.
#include "detect/net/udp_socket.h"

#include <cstring>
#include <utility>

#include "detect/net/datagram_proxy.h"
#include "detect/net/socket_platform.h"
#include "detect/net/socks5_association.h"
#include "detect/net/socks5_codec.h"

namespace zelvo {

UdpSocket::UdpSocket(Handle handle, bool ipv6) : handle_(handle), ipv6_(ipv6) {}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kInvalid)),
      ipv6_(other.ipv6_),
      deadline_(other.deadline_),
      relay_(std::move(other.relay_)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
    ipv6_ = other.ipv6_;
    deadline_ = other.deadline_;
    relay_ = std::move(other.relay_);
  }
  return *this;
}

void UdpSocket::close() {
  if (handle_ != kInvalid)
    platform::closeSocket(static_cast<NativeSocket>(handle_));
  handle_ = kInvalid;
  relay_.reset();  // closing the control connection ends the relay
}

UdpSocket::~UdpSocket() {
  close();
}

bool UdpSocket::isOpen() const {
  return handle_ != kInvalid;
}

Result<UdpSocket> UdpSocket::bind(const Endpoint& local) {
  auto socket = bindDirect(local);
  const auto& proxy = datagramProxy();
  if (!socket || !proxy)
    return socket;
  auto opening = Socks5Association::open(
      proxy->proxy, proxy->url,
      Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy->setupWindow));
  if (!opening.association)
    return Error("proxy " + proxy->url.hostPort() + ": no UDP relay");
  socket->relay_ = std::move(opening.association);
  return socket;
}

Error UdpSocket::sendTo(const Endpoint& to, std::span<const std::uint8_t> bytes) {
  if (!relay_)
    return sendDirect(to, bytes);
  return sendDirect(relay_->relay(), socks5::wrapDatagram(to, bytes));
}

// Through a relay, a datagram from anyone else, or one the relay wrapped wrongly or in
// fragments, is dropped as if it had never come, and the wait goes on until the deadline.
Result<Datagram> UdpSocket::receiveFrom(std::span<std::uint8_t> buffer) {
  for (;;) {
    auto datagram = receiveDirect(buffer);
    if (!datagram || !relay_)
      return datagram;
    if (!(datagram->from == relay_->relay()))
      continue;
    const auto unwrapped = socks5::unwrapDatagram(buffer.first(datagram->size));
    if (!unwrapped)
      continue;
    const std::size_t payload = datagram->size - unwrapped->payloadOffset;
    std::memmove(buffer.data(), buffer.data() + unwrapped->payloadOffset, payload);
    return Datagram{payload, unwrapped->from, datagram->truncated};
  }
}

}  // namespace zelvo
