// The NAT's TCP mapping, judged from the TCP mapping group's answers by the rule that judges the
// UDP one, and what the two together mean: UDP endpoint-independent beside a TCP mapping that
// changes per destination is the "fake full cone" a UDP-only module gives. No sockets here.
#pragma once

#include <optional>

#include "detect/base/behaviour.h"
#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/report/decision.h"
#include "detect/report/observations.h"

namespace zelvo {

struct TcpMappingJudged {
  bool measured = false;  // the TCP part ran; false: turned off
  Judged mapping;         // its reason also stands for the port preservation it could not tell
  std::optional<Endpoint> mapped;  // what the primary saw over TCP
  std::optional<bool> portPreservation;
  bool fakeFullCone = false;  // UDP endpoint-independent, TCP dependent
};

// A primary that refused, reset, closed, or never answered over TCP leaves it all unknown with
// that reason; otherwise the views speak as they do over UDP.
TcpMappingJudged decideTcpMapping(const TcpMappingObservations& seen, Behaviour udpMapping);

}  // namespace zelvo
