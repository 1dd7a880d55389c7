// One complete NAT detection run in the manner of RFC 3489 section 10.1: every probe leaves
// through one socket, so the NAT sees one internal endpoint throughout.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zelvo {

// Receives each log line (UTF-8, no line terminator) the moment the run writes it.
using LogSink = std::function<void(const std::string& line)>;

// The public STUN servers tried in order, "host:port". Each of them answers a CHANGE-REQUEST from
// its other address and port, without which Tests 2 and 3 cannot tell anything apart.
extern const std::vector<std::string> stunServers;

enum class RunOutcome {
  OpenInternet,
  FullCone,
  RestrictedCone,
  PortRestrictedCone,
  Symmetric,
  UdpBlocked,
  NoServerReachable,
  LocalAddressFailed,
  SocketFailed,
};

struct RunOptions {
  std::vector<std::string> servers = stunServers;
  std::string localAddress = "0.0.0.0:0";
};

// Runs the whole test sequence and reports every step through `log`. The socket is closed before
// this returns, on every path.
RunOutcome classificationRun(const LogSink& log, const RunOptions& options = {});

}  // namespace zelvo
