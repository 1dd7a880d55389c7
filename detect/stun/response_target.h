// Asking a server to send its answer somewhere other than where the request came from: the only
// way to learn, from outside, whether a NAT still holds a mapping that has been silent.
//
// RESPONSE-PORT (RFC 5780 section 7.5): the answer goes to the request's source address, at this
// port. The second half is padding.
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |             Port              |            Padding            |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// RESPONSE-ADDRESS (RFC 3489 section 11.2.2): the answer goes to this address and port, in the
// plain MAPPED-ADDRESS layout (family 0x01 IPv4, 0x02 IPv6).
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |0 0 0 0 0 0 0 0|    Family     |           Port                |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                 Address (32 bits or 128 bits)                 |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Both are comprehension-required: a server that knows neither answers 420 (or, if it is older
// than RFC 5389, nothing), and one that ignores them answers the sender. Either answer came from
// the server, never through the mapping being tested.
#pragma once

#include <cstdint>

#include "detect/base/endpoint.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

constexpr std::uint16_t kAttrResponseAddress = 0x0002;
constexpr std::uint16_t kAttrResponsePort = 0x0027;

// Which of the two a request carries.
enum class ResponseTarget { Port, Address };

void addResponsePort(StunRequest& request, std::uint16_t port);
// IPv4-mapped addresses go as IPv4, which is what the server would see them as.
void addResponseAddress(StunRequest& request, const Endpoint& to);

}  // namespace zelvo
