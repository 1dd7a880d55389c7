// The pair test's own side: the report that names our NAT, the one socket S the checks will use,
// its candidates and our code; then, once the peer's code is in, the checks and the verdict.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "detect/base/mode_failure.h"
#include "detect/net/tcp_opening.h"
#include "detect/net/udp_socket.h"
#include "detect/pair/hard_nat.h"
#include "detect/pair/pair_checks.h"
#include "detect/pair/pair_code.h"
#include "detect/pair/pair_decision.h"
#include "detect/pair/tcp_decision.h"
#include "detect/report/report_run.h"

namespace zelvo {

constexpr std::chrono::seconds kDefaultPairWindow{30};
constexpr std::chrono::seconds kKeepAliveInterval{15};
// How many ports past the last one a predictable symmetric NAT is tried at.
constexpr int kPredictedPorts = 3;

struct PairSide {
  Report report;
  std::optional<UdpSocket> socket;         // S; none when it could not be opened
  std::optional<TcpPortHold> tcpPort;      // the port the code names for TCP
  std::optional<Message> tcpSocketFailed;  // why there is none
  bool tcpPortUnlearnt = false;  // the code names the local TCP port: the primary told no mapping
  PairCode code;
  std::optional<Endpoint> primary;  // where the keep-alives go
  int openingHops = 0;
  std::optional<ModeFailure> failure;  // why there is no code to give
  bool hardNat = true;                 // the hard-NAT method may run (no --no-hard-nat)
};

// Runs the report, opens S, learns S's mapping from the primary and gathers the candidates.
PairSide preparePair(const ReportOptions& options);

// Keeps S's mapping alive while a person copies codes: a binding request to the primary every
// interval, from a thread of its own, until destroyed. The answers are left for the checks to
// throw away.
class KeepAlive {
 public:
  KeepAlive(UdpSocket& socket, std::optional<Endpoint> primary,
            std::chrono::nanoseconds interval = kKeepAliveInterval);
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  ~KeepAlive();

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

struct PairOutcome {
  Prediction prediction;
  CheckRecord record;
  PairVerdict verdict;
  TcpRecord tcpRecord;
  TcpVerdict tcp;
  std::vector<Candidate> peerCandidates;  // with the peer-reflexive ones learnt
  std::chrono::milliseconds duration{};   // from the peer's code to the answer
  std::optional<HardNatRecord> hardNat;   // the hard-NAT method ran before the checks
};

// What the two NATs promise, with our own diagnosis's hairpinning for two codes behind one NAT.
Prediction predictionFor(const PairSide& side, const PairCode& peer);

// The checks until `window` after now and the TCP attempt beside them, then the verdicts; before
// them the hard-NAT method where the two codes call for it, and none at all where the codes
// already rule a path out. S, every socket the method opened and the TCP sockets are closed on
// the way out.
PairOutcome runPair(PairSide& side, const PairCode& peer, std::chrono::nanoseconds window);

}  // namespace zelvo
