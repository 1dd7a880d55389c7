// What two NAT summaries promise before the test, and what the recorded checks prove after it.
// Plain functions over values, so every rule is tested from a table without a socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "detect/base/message.h"
#include "detect/base/run_outcome.h"
#include "detect/pair/pair_code.h"

namespace zelvo {

// The one word the code carries for a report's verdict; a symmetric NAT whose next port the
// report could tell is the predictable kind.
NatSummary natSummaryFor(RunOutcome verdict, std::optional<bool> portPredictable);

enum class Expectation { Direct, NoDirectPath, Uncertain };

struct Prediction {
  Expectation expected = Expectation::Uncertain;
  Message reason{MessageId::PairPredictUnknown};
  bool sharedNat = false;  // both behind one public address: the NAT types say nothing
};

// Two codes behind one NAT: the checks to the public address only come back if the NAT hairpins,
// else they must go across a local network the two hosts share.
struct SharedNat {
  bool samePublicAddress = false;
  std::optional<bool> hairpinning;  // as our own diagnosis measured it: the same NAT as theirs
  bool hostsOnOneNetwork = false;   // a host candidate each in one IPv4 /24 or IPv6 /64
};

SharedNat sharedNatOf(const PairCode& own, const PairCode& peer, std::optional<bool> hairpinning);

// Order does not matter: the same two NATs give the same prediction from either side.
Prediction predictPair(NatSummary own, NatSummary peer, const SharedNat& shared = {});

// The hop limit of the datagrams that open our own NAT's mapping before the first check: out of
// our NAT (and out of the provider's too, behind a double NAT) but dead before the peer's.
// `primaryWithinTwoHops`: the hop probe's TTL-2 datagram reached the STUN server itself, so the
// peer may be that close too and no safe limit exists (0: no opening).
int openingHopsFor(bool primaryWithinTwoHops, std::optional<bool> doubleNat);

// What the check loop saw, recorded plainly.
struct CheckRecord {
  std::optional<Candidate> pair;   // the peer's candidate that worked both ways
  std::optional<Endpoint> seenAs;  // our address as the peer saw it on that pair
  bool peerRequestHeard = false;   // an authenticated check of the peer reached us
  bool peerAnswerHeard = false;    // the peer answered one of ours
  std::size_t burstSent = 0, burstAnswered = 0;
  std::chrono::microseconds rtt{};  // mean over the burst's answers
  std::size_t packetsSent = 0;
  std::chrono::milliseconds connectedAfter{};  // from the first check to the pair's success
  std::optional<Endpoint> requestFrom;  // where the peer's first authenticated check came from
  std::optional<Endpoint> answerFrom;   // the peer's candidate that first answered ours
};

// PeerNotHeard: nothing of the peer's side arrived, so the path was never tried.
enum class PairResult { Direct, NoDirectPath, PeerNotHeard };

struct PairVerdict {
  PairResult result = PairResult::NoDirectPath;
  std::vector<Message> reasons;  // why not, and what would help; empty for a direct path
  bool disagrees = false;        // the prediction said otherwise
};

// `bothHaveIpv6`: both codes name an IPv6 candidate, so IPv6 may get round the NATs.
PairVerdict decidePair(const Prediction& prediction, const CheckRecord& record, NatSummary own,
                       NatSummary peer, bool bothHaveIpv6);

}  // namespace zelvo
