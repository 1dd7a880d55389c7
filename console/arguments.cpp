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

// What is wrong with a --server value, in words a user can act on.
Error checkServer(const std::string& value) {
  auto split = splitHostPort(value);
  if (!split) {
    // The splitter names the address it was given; the caller already quotes it.
    std::string why = split.error().message();
    const std::string prefix = "address " + value + ": ";
    if (why.rfind(prefix, 0) == 0)
      why = why.substr(prefix.size());
    return Error(why +
                 "; expected HOST:PORT, for example stun.example.net:3478 or "
                 "[2001:db8::1]:3478");
  }
  if (split->host.empty())
    return Error("missing host; expected HOST:PORT");
  if (split->port == 0)
    return Error("port 0 is not allowed");
  return Error();
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> servers;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      return invalid("unexpected argument '" + arg +
                     "': servers are given with --server HOST:PORT");
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.action = Arguments::Action::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = Arguments::Action::Version;
      return parsed;
    }
    if (arg == "--verbose" || arg == "-v") {
      parsed.verbose = true;
      continue;
    }
    std::string value;
    if (arg == "--server") {
      if (i + 1 == args.size())
        return invalid("--server needs a value, HOST:PORT");
      value = args[++i];
    } else if (arg.rfind("--server=", 0) == 0) {
      value = arg.substr(9);
    } else {
      return invalid("unknown option '" + arg + "'");
    }
    if (Error problem = checkServer(value))
      return invalid("invalid server '" + value + "': " + problem.message());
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
