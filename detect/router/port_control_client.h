// NAT-PMP and PCP questions to the router, each on a socket of its own: RFC 6886's retry schedule
// (250 ms, doubling), three tries, and never past the caller's deadline.
#pragma once

#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/stop_signal.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

struct NatPmpFinding {
  bool found = false;  // a well-formed NAT-PMP answer came from the router
  std::optional<int> result;
  std::optional<IpAddress> external;  // only with result 0
  std::optional<MessageArg> detail;   // why nothing was found, for diagnostics
};

struct PcpFinding {
  bool found = false;  // a PCP answer (any version but NAT-PMP's 0) came back
  std::optional<int> version;
  // The PCP result code, or for a NAT-PMP-only router its "unsupported version" (1).
  std::optional<int> result;
  bool natPmpOnly = false;  // the router answered PCP in NAT-PMP's words
  std::optional<MessageArg> detail;
};

// `router` is the gateway and its port-control port (5351 unless a test says otherwise).
// `stop`, when given and raised, ends the wait for an answer early.
NatPmpFinding queryNatPmp(const Endpoint& router, Deadline deadline,
                          const StopSignal* stop = nullptr);
PcpFinding queryPcp(const Endpoint& router, Deadline deadline, const StopSignal* stop = nullptr);

}  // namespace zelvo
