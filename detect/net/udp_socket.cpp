// The parts of the socket layer that read the same on every platform.
#include "detect/net/udp_socket.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "detect/base/host_port.h"
#include "detect/net/address_choice.h"
#include "detect/net/socket_address.h"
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

namespace {

// Every address the resolver answers for `host`, in its order, of `family` (AF_UNSPEC: both).
Result<std::vector<IpAddress>> lookupAddresses(const std::string& host, int family) {
  platform::startSockets();
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status != 0)
    return Error("lookup " + host + ": " + platform::resolverErrorText(status));
  std::vector<IpAddress> addresses;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof storage));
    addresses.push_back(fromSocketAddress(storage).address);
  }
  freeaddrinfo(list);
  if (addresses.empty())
    return Error("lookup " + host + ": no address");
  return addresses;
}

}  // namespace

Result<Endpoint> resolveUdpEndpoint(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  if (!split)
    return split.error();
  if (split->host.empty())
    return Error("address " + hostPort + ": missing host");
  auto addresses = lookupAddresses(split->host, AF_UNSPEC);
  if (!addresses)
    return addresses.error();
  const std::uint16_t port = split->port;
  const auto hasRoute = [port](const IpAddress& address) {
    return localAddressToward(Endpoint{address, port}).ok();
  };
  auto chosen = chooseSendableAddress(*addresses, hasRoute);
  if (!chosen)
    return Error("lookup " + split->host + ": no address");
  return Endpoint{*chosen, port};
}

Result<Endpoint> resolveUdpEndpointV6(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  if (!split)
    return split.error();
  if (split->host.empty())
    return Error("address " + hostPort + ": missing host");
  if (auto literal = numericUdpEndpoint(hostPort)) {
    if (literal->address.unmapped().isV4())
      return Error("address " + split->host + ": no IPv6 address");
    return *literal;
  }
  auto addresses = lookupAddresses(split->host, AF_INET6);
  if (!addresses)
    return addresses.error();
  for (const IpAddress& a : *addresses) {
    if (!a.isV4Mapped() && !a.isV4())
      return Endpoint{a, split->port};
  }
  return Error("lookup " + split->host + ": no IPv6 address");
}

Result<std::vector<IpAddress>> resolveIpv6Addresses(const std::string& host) {
  return lookupAddresses(host, AF_INET6);
}

std::optional<Endpoint> numericUdpEndpoint(const std::string& hostPort) {
  platform::startSockets();
  auto split = splitHostPort(hostPort);
  if (!split || split->host.empty())
    return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (getaddrinfo(split->host.c_str(), nullptr, &hints, &list) != 0)
    return std::nullopt;
  std::optional<Endpoint> result;
  if (list != nullptr) {
    sockaddr_storage storage{};
    std::memcpy(&storage, list->ai_addr, std::min<std::size_t>(list->ai_addrlen, sizeof storage));
    result = fromSocketAddress(storage);
    result->port = split->port;
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace zelvo
