#include "detect/net/socks5_codec.h"

#include <array>

namespace zelvo::socks5 {

namespace {

constexpr std::uint8_t kVersion = 0x05;
constexpr std::uint8_t kLoginVersion = 0x01;
constexpr std::uint8_t kCommandUdpAssociate = 0x03;
constexpr std::uint8_t kAddressV4 = 0x01;
constexpr std::uint8_t kAddressName = 0x03;
constexpr std::uint8_t kAddressV6 = 0x04;

template <typename T>
Reading<T> malformed(std::string problem) {
  Reading<T> r;
  r.status = Status::Malformed;
  r.problem = std::move(problem);
  return r;
}

template <typename T>
Reading<T> complete(T value) {
  Reading<T> r;
  r.status = Status::Complete;
  r.value = std::move(value);
  return r;
}

void appendEndpoint(std::vector<std::uint8_t>& out, const Endpoint& endpoint) {
  const IpAddress address = endpoint.address.unmapped();
  out.push_back(address.isV4() ? kAddressV4 : kAddressV6);
  out.insert(out.end(), address.bytes().begin(), address.bytes().end());
  out.push_back(static_cast<std::uint8_t>(endpoint.port >> 8));
  out.push_back(static_cast<std::uint8_t>(endpoint.port & 0xff));
}

// The length of an address of `type` starting at bytes[at] (the type byte itself not counted),
// with its port; none for a type this reader does not know.
std::optional<std::size_t> addressLength(std::span<const std::uint8_t> bytes, std::size_t at,
                                         std::uint8_t type, bool& needMore) {
  needMore = false;
  switch (type) {
    case kAddressV4:
      return 4 + 2;
    case kAddressV6:
      return 16 + 2;
    case kAddressName:
      if (bytes.size() <= at) {
        needMore = true;
        return 0;
      }
      return 1 + std::size_t{bytes[at]} + 2;
    default:
      return std::nullopt;
  }
}

// The endpoint of a known IP address type at bytes[at]; the bytes are there.
Endpoint endpointAt(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t type) {
  Endpoint endpoint;
  std::size_t size = 4;
  if (type == kAddressV4) {
    std::array<std::uint8_t, 4> v4{};
    for (std::size_t i = 0; i < 4; ++i)
      v4[i] = bytes[at + i];
    endpoint.address = IpAddress::v4(v4);
  } else {
    std::array<std::uint8_t, 16> v6{};
    for (std::size_t i = 0; i < 16; ++i)
      v6[i] = bytes[at + i];
    endpoint.address = IpAddress::v6(v6).unmapped();
    size = 16;
  }
  endpoint.port = static_cast<std::uint16_t>((bytes[at + size] << 8) | bytes[at + size + 1]);
  return endpoint;
}

}  // namespace

std::vector<std::uint8_t> greeting(bool withLogin) {
  if (withLogin)
    return {kVersion, 2, kMethodNone, kMethodPassword};
  return {kVersion, 1, kMethodNone};
}

std::optional<std::vector<std::uint8_t>> loginRequest(const std::string& user,
                                                      const std::string& password) {
  if (user.empty() || user.size() > 255 || password.size() > 255)
    return std::nullopt;
  std::vector<std::uint8_t> out{kLoginVersion, static_cast<std::uint8_t>(user.size())};
  out.insert(out.end(), user.begin(), user.end());
  out.push_back(static_cast<std::uint8_t>(password.size()));
  out.insert(out.end(), password.begin(), password.end());
  return out;
}

std::vector<std::uint8_t> udpAssociateRequest() {
  return {kVersion, kCommandUdpAssociate, 0, kAddressV4, 0, 0, 0, 0, 0, 0};
}

Reading<std::uint8_t> readMethodChoice(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && bytes[0] != kVersion)
    return malformed<std::uint8_t>("version " + std::to_string(bytes[0]) + " in the method choice");
  if (bytes.size() < 2)
    return {};
  if (bytes.size() > 2)
    return malformed<std::uint8_t>("bytes after the method choice");
  const std::uint8_t method = bytes[1];
  if (method != kMethodNone && method != kMethodPassword && method != kNoAcceptableMethod)
    return malformed<std::uint8_t>("method " + std::to_string(method) + ", not one offered");
  return complete(method);
}

Reading<bool> readLoginStatus(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && bytes[0] != kLoginVersion)
    return malformed<bool>("version " + std::to_string(bytes[0]) + " in the login status");
  if (bytes.size() < 2)
    return {};
  if (bytes.size() > 2)
    return malformed<bool>("bytes after the login status");
  return complete(bytes[1] == 0);
}

Reading<CommandReply> readCommandReply(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && bytes[0] != kVersion)
    return malformed<CommandReply>("version " + std::to_string(bytes[0]) + " in the reply");
  if (bytes.size() < 4)
    return {};
  if (bytes[2] != 0)
    return malformed<CommandReply>("a reserved byte that is not 0");
  bool needMore = false;
  const auto length = addressLength(bytes, 4, bytes[3], needMore);
  if (!length)
    return malformed<CommandReply>("address type " + std::to_string(bytes[3]));
  if (needMore || bytes.size() < 4 + *length)
    return {};
  if (bytes.size() > 4 + *length)
    return malformed<CommandReply>("bytes after the reply");
  CommandReply reply;
  reply.reply = bytes[1];
  if (bytes[3] != kAddressName) {
    reply.bound = endpointAt(bytes, 4, bytes[3]);
  } else {
    // The name is not resolved, but its port is the relay's.
    const std::size_t port = 4 + *length - 2;
    reply.namedPort = static_cast<std::uint16_t>((bytes[port] << 8) | bytes[port + 1]);
  }
  return complete(reply);
}

std::vector<std::uint8_t> wrapDatagram(const Endpoint& to, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out{0, 0, 0};
  out.reserve(3 + 1 + 16 + 2 + payload.size());
  appendEndpoint(out, to);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> wrapDatagramToName(std::string_view name,
                                                            std::uint16_t port,
                                                            std::span<const std::uint8_t> payload) {
  if (name.empty() || name.size() > 255)
    return std::nullopt;
  std::vector<std::uint8_t> out{0, 0, 0, kAddressName, static_cast<std::uint8_t>(name.size())};
  out.reserve(5 + name.size() + 2 + payload.size());
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(static_cast<std::uint8_t>(port >> 8));
  out.push_back(static_cast<std::uint8_t>(port & 0xff));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<Unwrapped> unwrapDatagram(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < 4 || datagram[0] != 0 || datagram[1] != 0 || datagram[2] != 0)
    return std::nullopt;
  const std::uint8_t type = datagram[3];
  if (type != kAddressV4 && type != kAddressV6)
    return std::nullopt;
  const std::size_t end = 4 + (type == kAddressV4 ? 4 : 16) + 2;
  if (datagram.size() < end)
    return std::nullopt;
  return Unwrapped{endpointAt(datagram, 4, type), end};
}

}  // namespace zelvo::socks5
