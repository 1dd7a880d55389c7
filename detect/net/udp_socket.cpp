// The parts of the socket layer that read the same on every platform: ownership, and the SOCKS5
// relay a socket's datagrams may go through.
#include "detect/net/udp_socket.h"

#include <cstring>
#include <string>
#include <utility>

#include "detect/net/datagram_proxy.h"  // DatagramRelay
#include "detect/net/socket_platform.h"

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

namespace {

UdpSocket::RelayOpener relayOpener = nullptr;

}  // namespace

void UdpSocket::openRelaysWith(RelayOpener opener) {
  relayOpener = opener;
}

Result<UdpSocket> UdpSocket::bind(const Endpoint& local, std::optional<Deadline> relayBy) {
  auto socket = bindDirect(local);
  if (!socket || !relayOpener)
    return socket;
  auto relay = relayOpener(relayBy);
  if (!relay)
    return relay.error();
  socket->relay_ = std::move(relay).value();
  return socket;
}

Error UdpSocket::sendTo(const Endpoint& to, std::span<const std::uint8_t> bytes) {
  if (!relay_)
    return sendDirect(to, bytes);
  return sendDirect(relay_->relay(), relay_->wrap(to, bytes));
}

Error UdpSocket::sendToName(const HostPort& to, std::span<const std::uint8_t> bytes) {
  if (!relay_)
    return Error("no proxy to resolve " + to.host);
  const auto wrapped = relay_->wrapToName(to.host, to.port, bytes);
  if (!wrapped)
    return Error("the name " + to.host + " is too long for the proxy's relay");
  return sendDirect(relay_->relay(), *wrapped);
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
    const auto unwrapped = relay_->unwrap(buffer.first(datagram->size));
    if (!unwrapped)
      continue;
    const std::size_t payload = datagram->size - unwrapped->payloadOffset;
    std::memmove(buffer.data(), buffer.data() + unwrapped->payloadOffset, payload);
    return Datagram{payload, unwrapped->from, datagram->truncated};
  }
}

}  // namespace zelvo
