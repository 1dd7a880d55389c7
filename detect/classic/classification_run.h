// One complete NAT detection run in the manner of RFC 3489 section 10.1: every probe leaves
// through one socket, so the NAT sees one internal endpoint throughout.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/run_outcome.h"
#include "detect/classic/stun_exchange.h"
#include "detect/net/reachability.h"

namespace zelvo {

// Receives each log line the moment the run writes it, as a message the front end words in its
// language; worded, a line has no terminator, though it may start with CR LF for an empty line.
using LogSink = std::function<void(const Message& line)>;

// The public STUN servers tried in order, "host:port". Each of them answers a CHANGE-REQUEST from
// its other address and port, without which Tests 2 and 3 cannot tell anything apart.
extern const std::vector<std::string> stunServers;

struct RunOptions {
  std::vector<std::string> servers = stunServers;
  std::string localAddress = "0.0.0.0:0";
  std::chrono::nanoseconds window = kStunReplyTimeout;  // how long each probe waits for its reply
  // Diagnostics beside the log (resolution failures, time-outs, copies sent again, servers held
  // back, replies from the wrong source); the log itself never changes.
  TraceSink trace;
  NameLookup lookup = resolveUdpEndpoint;  // the servers' names, all at once within one window
};

// A server the run used, as discovery found it.
struct ServerInUse {
  std::string name;  // as listed
  Endpoint endpoint;
  std::optional<Endpoint> alternate;  // the other address it named, if any
};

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
