// CHANGE-REQUEST (RFC 3489 section 11.2.4): asks the server to answer from its other address,
// its other port, or both. Only servers with two addresses can honour it.
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 A B 0|
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// A is "change IP" (0x04), B is "change port" (0x02).
#pragma once

#include "detect/base/result.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

// Named and laid out like the attribute's own fields so the request code reads like the RFC.
struct changeRequest {  // NOLINT(readability-identifier-naming)
  bool ChangeIP = false;
  bool ChangePort = false;

  Error AddTo(StunRequest& request) const;  // NOLINT(readability-identifier-naming)
};

}  // namespace zelvo
