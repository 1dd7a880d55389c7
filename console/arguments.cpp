#include "console/arguments.h"

#include <optional>

#include "console/language.h"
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

// A plain decimal number of seconds, so that "1e3", "inf" or "0x10" never pass for a timeout.
// Exact to the nanosecond: a digit past the ninth decimal that is not 0 cannot be honoured.
std::optional<std::chrono::nanoseconds> parseTimeout(const std::string& text) {
  constexpr long long kMaxNanoseconds = static_cast<long long>(kMaxTimeoutSeconds) * 1'000'000'000;
  if (text.empty() || text.size() > 12)
    return std::nullopt;
  long long units = 0;  // nanoseconds, built digit by digit
  bool fraction = false;
  long long weight = 1'000'000'000;  // of the next digit after the point; 0 past the ninth
  bool digits = false;
  for (char c : text) {
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9')
      return std::nullopt;
    digits = true;
    const int digit = c - '0';
    if (!fraction) {
      units = units * 10 + digit * 1'000'000'000LL;
      if (units > kMaxNanoseconds)
        return std::nullopt;
      continue;
    }
    weight /= 10;
    if (weight == 0 && digit != 0)
      return std::nullopt;
    units += digit * weight;
  }
  if (!digits || units <= 0 || units > kMaxNanoseconds)
    return std::nullopt;
  return std::chrono::nanoseconds(units);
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
    if (arg == "--report" || arg == "--check-servers") {
      parsed.mode = arg == "--report" ? Arguments::Mode::Report : Arguments::Mode::CheckServers;
      continue;
    }
    if (arg == "--json") {
      parsed.json = true;
      continue;
    }
    if (arg == "--no-router") {
      parsed.router = false;
      continue;
    }
    if (arg == "--try-mapping") {
      parsed.tryMapping = true;
      continue;
    }
    if (arg == "--timeout" || arg.rfind("--timeout=", 0) == 0) {
      std::string seconds;
      if (arg == "--timeout") {
        if (i + 1 == args.size())
          return invalid("--timeout needs a value, SECONDS");
        seconds = args[++i];
      } else {
        seconds = arg.substr(10);
      }
      auto timeout = parseTimeout(seconds);
      if (!timeout) {
        return invalid("invalid timeout '" + seconds +
                       "': expected seconds above 0 and at most 30, for example 2.5");
      }
      parsed.timeout = *timeout;
      parsed.run.window = *timeout;
      continue;
    }
    if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
      std::string name;
      if (arg == "--lang") {
        if (i + 1 == args.size())
          return invalid("--lang needs a value, zh or en");
        name = args[++i];
      } else {
        name = arg.substr(7);
      }
      parsed.language = parseLanguage(name);
      if (!parsed.language)
        return invalid("invalid language '" + name + "': expected zh or en");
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
  // Silently ignoring these would let a user believe a port was opened, or the router left alone.
  if (parsed.mode != Arguments::Mode::Report && (parsed.tryMapping || !parsed.router))
    return invalid(std::string(parsed.tryMapping ? "--try-mapping" : "--no-router") +
                   " only applies to --report");
  if (parsed.tryMapping && !parsed.router)
    return invalid("--try-mapping needs the router part, which --no-router turns off");
  if (!servers.empty())
    parsed.run.servers = std::move(servers);
  return parsed;
}

std::string usageText() {
  return kUsageText;
}

Language outputLanguage(const Arguments& args) {
  return args.language ? *args.language : systemLanguage();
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
