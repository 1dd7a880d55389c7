// The parts of the socket layer that read the same on every platform.
#include "detect/net/udp_socket.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "detect/base/host_port.h"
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

UdpSocket::~UdpSocket() {
  close();
}

bool UdpSocket::isOpen() const {
  return handle_ != kInvalid;
}

Result<Endpoint> resolveUdpEndpoint(const std::string& hostPort) {
  platform::startSockets();
  auto split = splitHostPort(hostPort);
  if (!split)
    return split.error();
  if (split->host.empty())
    return Error("address " + hostPort + ": missing host");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(split->host.c_str(), nullptr, &hints, &list);
  if (status != 0) {
    return Error("lookup " + split->host + ": " + platform::resolverErrorText(status));
  }

  const addrinfo* chosen = preferredAddress(list);
  Result<Endpoint> result = Error("lookup " + split->host + ": no address");
  if (chosen != nullptr) {
    sockaddr_storage storage{};
    std::memcpy(&storage, chosen->ai_addr,
                std::min<std::size_t>(chosen->ai_addrlen, sizeof storage));
    Endpoint endpoint = fromSocketAddress(storage);
    endpoint.port = split->port;
    result = endpoint;
  }
  freeaddrinfo(list);
  return result;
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
