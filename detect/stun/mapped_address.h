// Reading the public endpoint out of a Binding response.
//
// MAPPED-ADDRESS (RFC 5389 section 15.1) and XOR-MAPPED-ADDRESS (section 15.2) share one layout:
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |0 0 0 0 0 0 0 0|    Family     |           Port                |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                 Address (32 bits or 128 bits)                 |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Family 0x01 is IPv4, 0x02 IPv6. In the XOR form the port is XORed with the top 16 bits of the
// magic cookie and the address with the cookie followed by the transaction ID, so that NATs which
// rewrite addresses they find inside packets leave it alone.
#pragma once

#include <optional>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

// The first XOR-MAPPED-ADDRESS, if it is well formed.
std::optional<MappedEndpoint> readXorMappedAddress(const StunMessage& message);
// The first MAPPED-ADDRESS, if it is well formed.
std::optional<MappedEndpoint> readMappedAddress(const StunMessage& message);

// XOR-MAPPED-ADDRESS, falling back to MAPPED-ADDRESS for classic RFC 3489 servers.
Result<MappedEndpoint> readMappedEndpoint(const StunMessage& message);

// The address a server would answer change requests from: OTHER-ADDRESS (RFC 5780), else
// CHANGED-ADDRESS (RFC 3489); both in the plain MAPPED-ADDRESS layout. Nothing when absent or
// malformed.
std::optional<Endpoint> readAlternateAddress(const StunMessage& message);

// Where the server says its reply left from: RESPONSE-ORIGIN (RFC 5780), else SOURCE-ADDRESS
// (RFC 3489).
std::optional<Endpoint> readResponseOrigin(const StunMessage& message);

}  // namespace zelvo
