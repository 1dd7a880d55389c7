// ERROR-CODE (RFC 5389 section 15.6) of an error response: what a server that refuses a request
// says about why, such as 420 for an attribute it does not know (CHANGE-REQUEST, to a server that
// only speaks RFC 5389).
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |           Reserved, should be 0         |Class|     Number    |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |      Reason Phrase (variable)                                ..
#pragma once

#include <cstdint>
#include <optional>

#include "detect/stun/stun_message.h"

namespace zelvo {

constexpr std::uint16_t kAttrErrorCode = 0x0009;

// The code, 300 to 699, of the first ERROR-CODE attribute; none when it is absent or malformed
// (a class outside 3-6, a number past 99, a value too short).
std::optional<int> readErrorCode(const StunMessage& message);

}  // namespace zelvo
