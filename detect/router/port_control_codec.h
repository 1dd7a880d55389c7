// The datagrams of NAT-PMP (RFC 6886) and PCP (RFC 6887), the two port-control protocols a router
// answers on UDP port 5351. Pure: bytes in, values out, no socket.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

constexpr std::uint16_t kPortControlPort = 5351;

// RFC 6886 result codes; 3 is what a router with no usable public address answers.
enum NatPmpResult : std::uint16_t {
  kNatPmpSuccess = 0,
  kNatPmpUnsupportedVersion = 1,
  kNatPmpNotAuthorized = 2,
  kNatPmpNetworkFailure = 3,
  kNatPmpOutOfResources = 4,
  kNatPmpUnsupportedOpcode = 5,
};

constexpr std::uint8_t kPcpVersion = 2;
constexpr std::uint8_t kPcpUnsupportedVersion = 1;

// The external-address request: version 0, opcode 0, nothing else.
std::array<std::uint8_t, 2> natPmpExternalAddressRequest();

struct NatPmpExternalAddress {
  std::uint16_t result = 0;
  std::uint32_t epoch = 0;
  // Only a successful answer carries one.
  std::optional<IpAddress> external;
};

Result<NatPmpExternalAddress> parseNatPmpExternalAddressResponse(
    std::span<const std::uint8_t> datagram);

// A PCP ANNOUNCE request from `client` (this host's own address toward the router).
std::vector<std::uint8_t> pcpAnnounceRequest(const IpAddress& client);

struct PcpAnswer {
  // 0 when the router spoke NAT-PMP back: it knows NAT-PMP only (RFC 6887 section 9).
  std::uint8_t version = 0;
  std::uint8_t opcode = 0;
  std::uint8_t result = 0;
  std::uint32_t lifetime = 0;
  std::uint32_t epoch = 0;
};

// Takes a PCP response to ANNOUNCE, or a NAT-PMP "unsupported version" answer to it.
Result<PcpAnswer> parsePcpResponse(std::span<const std::uint8_t> datagram);

}  // namespace zelvo
