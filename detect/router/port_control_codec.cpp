#include "detect/router/port_control_codec.h"

#include <algorithm>
#include <string>

namespace zelvo {

namespace {

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

constexpr std::uint8_t kResponseBit = 0x80;
constexpr std::uint8_t kOpcodeAnnounce = 0;
// A PCP message is at most 1100 bytes and always a multiple of four (RFC 6887 section 7).
constexpr std::size_t kPcpHeaderSize = 24, kPcpMaxSize = 1100;

}  // namespace

std::array<std::uint8_t, 2> natPmpExternalAddressRequest() {
  //  0                   1
  //  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |  Vers = 0     | OP = 0        |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  return {0, 0};
}

Result<NatPmpExternalAddress> parseNatPmpExternalAddressResponse(std::span<const std::uint8_t> d) {
  //  0                   1                   2                   3
  //  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // | Vers = 0      | OP = 128 + 0  | Result Code (net byte order)  |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // | Seconds Since Start of Epoch (in network byte order)          |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // | External IPv4 Address (a.b.c.d)                               |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // An error answer may stop after the epoch: only success must carry the address.
  if (d.size() < 8)
    return Error("nat-pmp: answer of " + std::to_string(d.size()) + " bytes is too short");
  if (d[0] != 0)
    return Error("nat-pmp: version " + std::to_string(d[0]) + ", not 0");
  if (d[1] != kResponseBit + 0)
    return Error("nat-pmp: opcode " + std::to_string(d[1]) + " does not answer opcode 0");
  NatPmpExternalAddress answer;
  answer.result = be16(d, 2);
  answer.epoch = be32(d, 4);
  if (answer.result == kNatPmpSuccess) {
    if (d.size() < 12)
      return Error("nat-pmp: a successful answer without the external address");
    answer.external = IpAddress::v4({d[8], d[9], d[10], d[11]});
  }
  return answer;
}

std::vector<std::uint8_t> pcpAnnounceRequest(const IpAddress& client) {
  //  0                   1                   2                   3
  //  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |  Version = 2  |R|   Opcode    |         Reserved              |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |                 Requested Lifetime (32 bits)                  |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |            PCP Client's IP Address (128 bits)                 |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // ANNOUNCE with lifetime 0 creates nothing on the router, so nothing must be deleted after.
  std::vector<std::uint8_t> request(kPcpHeaderSize, 0);
  request[0] = kPcpVersion;
  request[1] = kOpcodeAnnounce;
  const IpAddress mapped = client.mapped();  // IPv4 goes in as ::ffff:a.b.c.d
  const auto address = mapped.bytes();
  std::copy(address.begin(), address.end(), request.begin() + 8);
  return request;
}

Result<PcpAnswer> parsePcpResponse(std::span<const std::uint8_t> d) {
  //  0                   1                   2                   3
  //  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |  Version = 2  |R|   Opcode    |   Reserved    |  Result Code  |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |                      Lifetime (32 bits)                       |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |                     Epoch Time (32 bits)                      |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  // |                      Reserved (96 bits)                       |
  // +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
  if (d.size() < 4)
    return Error("pcp: answer of " + std::to_string(d.size()) + " bytes is too short");
  PcpAnswer answer;
  answer.version = d[0];
  if (answer.version == 0) {
    // A NAT-PMP router answering a version it does not know (RFC 6886 section 3.5):
    // version 0, opcode 128 + the request's opcode, a 16-bit result code, the epoch.
    if (d.size() < 8)
      return Error("pcp: nat-pmp answer of " + std::to_string(d.size()) + " bytes is too short");
    const std::uint16_t result = be16(d, 2);
    // RFC 6886 drew the "unsupported version" answer with OP 0 (erratum 3618 adds the response
    // bit); routers built from the first text send it so. Any other answer needs the bit.
    const bool unsupportedWithoutBit = d[1] == 0 && result == kNatPmpUnsupportedVersion;
    if ((d[1] & kResponseBit) == 0 && !unsupportedWithoutBit)
      return Error("pcp: nat-pmp answer without its response bit");
    if (result > 0xff)
      return Error("pcp: nat-pmp result code " + std::to_string(result) + " out of range");
    answer.opcode = static_cast<std::uint8_t>(d[1] & ~kResponseBit);
    answer.result = static_cast<std::uint8_t>(result);
    answer.epoch = be32(d, 4);
    return answer;
  }
  if (d.size() < kPcpHeaderSize || d.size() > kPcpMaxSize || d.size() % 4 != 0)
    return Error("pcp: answer of " + std::to_string(d.size()) + " bytes is malformed");
  if ((d[1] & kResponseBit) == 0)
    return Error("pcp: a request, not an answer");
  answer.opcode = static_cast<std::uint8_t>(d[1] & ~kResponseBit);
  // A router that knows only another version answers UNSUPP_VERSION with its own version and
  // may echo any opcode; every other answer must be to our ANNOUNCE.
  if (answer.opcode != kOpcodeAnnounce && d[3] != kPcpUnsupportedVersion)
    return Error("pcp: opcode " + std::to_string(answer.opcode) + " does not answer ANNOUNCE");
  answer.result = d[3];
  answer.lifetime = be32(d, 4);
  answer.epoch = be32(d, 8);
  return answer;
}

}  // namespace zelvo
