#include "console/arguments.h"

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
  return "Usage: zelvo-nat [--server HOST:PORT]...\n"
         "\n"
         "Finds out what kind of NAT stands between this computer and the internet\n"
         "(RFC 3489: Open Internet, Full Cone, Restricted Cone, Port-Restricted Cone,\n"
         "Symmetric, or UDP blocked) by talking to public STUN servers over one UDP socket.\n"
         "\n"
         "Options:\n"
         "  --server HOST:PORT  use this STUN server instead of the built-in list;\n"
         "                      repeat it to give several (the first two that answer are\n"
         "                      used). IPv6 addresses go in brackets: [2001:db8::1]:3478.\n"
         "                      The server must answer from another address and port when\n"
         "                      asked to (CHANGE-REQUEST), as RFC 3489 servers do.\n"
         "  --help              show this text\n"
         "  --version           show the version\n"
         "\n"
         "Exit status:\n"
         "  0   a verdict was reached (any of the five NAT types)\n"
         "  2   UDP is blocked: a server answered once, then no more\n"
         "  3   no STUN server could be reached\n"
         "  4   the local UDP socket could not be opened\n"
         "  64  invalid arguments";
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
