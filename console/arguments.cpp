#include "console/arguments.h"

#include "console/usage_text.h"
#include "detect/base/host_port.h"

namespace zelvo {

namespace {

Arguments invalid(std::string problem) {
  Arguments a;
  a.action = Arguments::Action::Invalid;
  a.problem = std::move(problem);
  return a;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> servers;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.action = Arguments::Action::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = Arguments::Action::Version;
      return parsed;
    }
    std::string value;
    if (arg == "--server") {
      if (i + 1 == args.size())
        return invalid("--server needs a value, HOST:PORT");
      value = args[++i];
    } else if (arg.rfind("--server=", 0) == 0) {
      value = arg.substr(9);
    } else {
      return invalid("unknown argument '" + arg + "'");
    }
    auto split = splitHostPort(value);
    if (!split || split->host.empty() || split->port == 0) {
      return invalid(
          "invalid server '" + value +
          "': expected HOST:PORT, for example stun.example.net:3478 or [2001:db8::1]:3478");
    }
    servers.push_back(value);
  }
  if (!servers.empty())
    parsed.run.servers = std::move(servers);
  return parsed;
}

std::string usageText() {
  return kUsageText;
}

int exitCodeFor(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::UdpBlocked:
      return kExitUdpBlocked;
    case RunOutcome::NoServerReachable:
      return kExitNoServer;
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      return kExitSocketFailed;
    case RunOutcome::OpenInternet:
    case RunOutcome::FullCone:
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
    case RunOutcome::Symmetric:
      break;
  }
  return kExitVerdict;
}

}  // namespace zelvo
