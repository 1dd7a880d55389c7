// The connectivity checks of a pair test, the way ICE runs them (RFC 8445 section 7): binding
// requests on one socket to every candidate of the peer, signed with the peer's secret, answered
// only when signed with ours; a check from an address the code did not name teaches a
// peer-reflexive candidate, which is what lets a symmetric NAT meet a restricted cone. The only
// part of the pair test that does I/O; what it saw goes back as a CheckRecord for the decision.
#pragma once

#include <chrono>
#include <cstddef>

#include "detect/net/udp_socket.h"
#include "detect/pair/pair_code.h"
#include "detect/pair/pair_decision.h"

namespace zelvo {

// Bounds that hold whatever a peer's code says: it can never make us flood an address.
constexpr std::size_t kMaxPairPackets = 400;           // everything this side sends in one test
constexpr std::size_t kMaxPacketsPerAddress = 100;     // to any one IP address
constexpr std::size_t kMaxPeerCandidates = 16;         // from the code and learnt on the way
constexpr std::size_t kBurstPackets = 20;              // the confirmation, each way
constexpr std::chrono::milliseconds kCheckPacing{20};  // at most one new check this often
// Kept out of the repeated checks' reach, at each address and in the run: the confirmation burst
// and the answers to a peer that starts late still go out once our own checks have used the rest.
constexpr std::size_t kReservedForReplies = 2 * kBurstPackets;

// Whether one more datagram may go to an address that has had `toAddress` of this run's
// `inRun`: a repeated check only below the reserve, an answer or a burst packet up to the bound.
bool withinPacketBudget(std::size_t toAddress, std::size_t inRun, bool repeatedCheck);

struct CheckOptions {
  PairCode own;
  PairCode peer;
  Deadline end;  // the pair window
  // Hops that take a datagram out of our own NAT but not to the peer's: before its first check to
  // each candidate the socket sends one datagram so limited, so that our own mapping exists
  // before the peer's checks reach our NAT (a Linux NAT that sees the peer first gives our flow
  // another port). 0: none.
  int openingHops = 0;
};

// `peerCandidates`, if given, receives the peer's candidates with those learnt on the way.
CheckRecord runPairChecks(UdpSocket& socket, const CheckOptions& options,
                          std::vector<Candidate>* peerCandidates = nullptr);

}  // namespace zelvo
