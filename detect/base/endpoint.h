// IP addresses and UDP endpoints as the detection core sees them: raw network-order bytes,
// printed the way people read them and compared by that printed form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zelvo {

class IpAddress {
 public:
  IpAddress() = default;
  static IpAddress v4(std::array<std::uint8_t, 4> bytes);
  static IpAddress v6(std::array<std::uint8_t, 16> bytes);

  // 4 bytes for IPv4, 16 for IPv6.
  std::size_t size() const { return size_; }
  bool isV4() const { return size_ == 4; }
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

  // An IPv6 address of the form ::ffff:a.b.c.d.
  bool isV4Mapped() const;
  // The IPv4 address inside ::ffff:a.b.c.d, or the address itself otherwise.
  IpAddress unmapped() const;
  // ::ffff:a.b.c.d for an IPv4 address; an IPv6 address is returned unchanged.
  IpAddress mapped() const;
  // 0.0.0.0 or ::
  bool isUnspecified() const;

  // Dotted decimal for IPv4, also when it is held IPv4-mapped; otherwise RFC 5952.
  std::string text() const;

 private:
  std::array<std::uint8_t, 16> bytes_{};
  std::size_t size_ = 4;
};

// Two addresses are the same address when their text forms are: ::ffff:192.0.2.1 equals 192.0.2.1.
bool operator==(const IpAddress& a, const IpAddress& b);

struct Endpoint {
  IpAddress address;
  std::uint16_t port = 0;

  // "a.b.c.d:port" or "[v6]:port", for diagnostics; the log writes address and port itself.
  std::string text() const;
};

bool operator==(const Endpoint& a, const Endpoint& b);

// The public address and port a STUN server saw for one request.
using MappedEndpoint = Endpoint;

}  // namespace zelvo
