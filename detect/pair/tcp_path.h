// The direct TCP attempt beside the UDP checks: both sides connect from the TCP port their codes
// name to the other's addresses at that port, at the same moment, so the two SYNs cross (a
// simultaneous open). Each first SYN goes out limited in hops, as the UDP opening datagrams do,
// to open our own NAT without reaching theirs; the real connection follows. On a connection the
// first messages are the signed checks of the UDP test, each way, read by their length
// (stun_stream_framing.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/net/tcp_opening.h"
#include "detect/pair/pair_code.h"
#include "detect/pair/tcp_decision.h"

namespace zelvo {

// Bounds that hold whatever a peer's code says.
constexpr std::size_t kMaxTcpTargets = 3;             // the peer's addresses tried, one thread each
constexpr std::size_t kMaxTcpAttemptsPerTarget = 40;  // connections, one at a time, each closed
constexpr std::size_t kMaxTcpAccepted = 4;            // connections taken in, one at a time
constexpr std::chrono::seconds kTcpAttemptSpan{6};    // a SYN and its two resends
constexpr std::chrono::seconds kTcpCheckWait{3};      // for the checks once connected
constexpr std::chrono::milliseconds kTcpOpeningLead{200};
// Attempts start on the wall clock's multiples of this, on both sides alike.
constexpr std::chrono::milliseconds kTcpSlot{250};
// How long the attempt may go on once the UDP checks have their answer before the window's end.
constexpr std::chrono::seconds kTcpGraceAfterUdp{5};

struct TcpPathOptions {
  PairCode own;
  PairCode peer;
  Deadline end;  // the pair window
  // As the UDP checks' opening: hops that leave our NAT but not the peer's; 0: no limited SYN.
  int openingHops = 0;
  // Set by the caller to end the attempt early: the UDP checks are done and the grace is over.
  const std::atomic<bool>* stop = nullptr;
  // Our port's socket, which the connections leave from: where it listens, a peer's SYN that comes
  // before ours is taken in there.
  TcpPortHold* listener = nullptr;
};

// The peer's addresses to connect to: its host and server-reflexive candidates (a predicted port
// is a UDP guess) at its TCP port, each address once.
std::vector<Endpoint> tcpTargets(const PairCode& peer);

TcpRecord runTcpPath(const TcpPathOptions& options);

}  // namespace zelvo
