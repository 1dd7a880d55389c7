// One complete NAT detection run in the manner of RFC 3489 section 10.1: every probe leaves
// through one socket, so the NAT sees one internal endpoint throughout.
#pragma once

#include <optional>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/run_outcome.h"
#include "detect/base/sinks.h"
#include "detect/engine/stun_exchange.h"
#include "detect/net/reachability.h"
#include "detect/servers/discovery.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

// The window is how long each probe waits for its reply; the trace carries the diagnostics beside
// the log (resolution failures, time-outs, copies sent again, servers held back, replies from the
// wrong source), and the log itself never changes. The run asks one server after another until
// two can test filtering, so `accept` and `enoughAnswers`, the engine's, play no part.
struct RunOptions : ServerListOptions {};

// What a run saw, for front ends that say more than the log.
struct RunRecord {
  RunOutcome outcome = RunOutcome::NoServerReachable;
  std::optional<Endpoint> local;   // this host's address toward the primary, and the socket's port
  std::optional<Endpoint> mapped;  // Test 1's mapping
  std::vector<ServerInUse> servers;
  // The primary answered a change request from the address or port it was asked to change, so
  // what the run says about filtering rests on silence it could not get: why, in one line.
  std::optional<Message> changeIgnored;
  std::optional<NoServerReason> noServer;  // why discovery found none, when it found none
  // Why a cone verdict's filtering is a bound rather than a measurement, if it is: the primary
  // could answer a change request only from somewhere the run had sent to, or from nowhere.
  std::optional<Message> filteringUntested;
};

// Runs the whole test sequence and reports every step through `log`. The socket is closed before
// this returns, on every path. `record`, if given, receives what the run saw.
RunOutcome classificationRun(const LogSink& log, const RunOptions& options = {},
                             RunRecord* record = nullptr);

}  // namespace zelvo
