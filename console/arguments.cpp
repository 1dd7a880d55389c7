#include "console/arguments.h"

#include <optional>

#include "console/language.h"
#include "console/usage_text.h"
#include "console/usage_text_zh.h"
#include "detect/base/decimal.h"
#include "detect/base/host_port.h"

namespace zelvo {

namespace {

Arguments invalid(Message problem) {
  Arguments a;
  a.action = Arguments::Action::Invalid;
  a.problem = std::move(problem);
  return a;
}

// What is wrong with a --server value, in words a user can act on; none when it is fine.
std::optional<Message> checkServer(const std::string& value) {
  auto split = splitHostPort(value);
  if (!split) {
    // The splitter names the address it was given; the caller already quotes it.
    std::string why = split.error().message();
    const std::string prefix = "address " + value + ": ";
    if (why.rfind(prefix, 0) == 0)
      why = why.substr(prefix.size());
    return Message(MessageId::ConsoleServerAddressForm, {why});
  }
  if (split->host.empty())
    return Message(MessageId::ConsoleServerMissingHost);
  if (split->port == 0)
    return Message(MessageId::ConsoleServerPortZero);
  return std::nullopt;
}

// A plain decimal number of seconds, so that "1e3", "inf" or "0x10" never pass for a timeout.
// Exact to the nanosecond: a digit past the ninth decimal that is not 0 cannot be honoured.
std::optional<std::chrono::nanoseconds> parseTimeout(const std::string& text,
                                                     double maxSeconds = kMaxTimeoutSeconds) {
  const long long kMaxNanoseconds = static_cast<long long>(maxSeconds) * 1'000'000'000;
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

// --max: whole seconds in its range, plain digits only.
std::optional<int> parseMaxSeconds(const std::string& text) {
  const auto value = decimalNumber(text, kMaxMaxSeconds);
  if (!value || *value < static_cast<std::uint64_t>(kMinMaxSeconds))
    return std::nullopt;
  return static_cast<int>(*value);
}

// The options one letter long, which may go together as in "-vq".
enum class Short { Help, Version, Verbose, Quiet, Unknown };

Short shortOption(char letter) {
  switch (letter) {
    case 'h':
      return Short::Help;
    case 'V':
      return Short::Version;
    case 'v':
      return Short::Verbose;
    case 'q':
      return Short::Quiet;
    default:
      return Short::Unknown;
  }
}

// A mode's option as the user typed it, so that a clash names both.
struct ModeChoice {
  Arguments::Mode mode;
  std::string option;
};

// --lang's value wherever it stands before "--", so that a complaint about an earlier argument is
// already in the language asked for. A value that is not a language is left to the parser.
std::optional<Language> languageOnLine(const std::vector<std::string>& args) {
  std::optional<Language> found;
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::optional<Language> named;
    if (args[i] == "--lang" && i + 1 < args.size())
      named = parseLanguage(args[++i]);
    else if (args[i].rfind("--lang=", 0) == 0)
      named = parseLanguage(args[i].substr(7));
    if (named)
      found = named;
  }
  return found;
}

// A value's text: the next argument after "--name", or what follows "--name=".
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name) {
  if (args[i] == name) {
    if (i + 1 == args.size())
      return std::nullopt;
    return args[++i];
  }
  return args[i].substr(name.size() + 1);
}

bool isOption(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

// Checks that need the whole line: which mode, and the switches that only some modes honour.
std::optional<Message> checkCombination(const Arguments& parsed,
                                        const std::optional<ModeChoice>& mode) {
  const std::string modeOption = mode ? mode->option : std::string();
  // Silently ignoring these would let a user believe a port was opened, or the router left alone.
  if (parsed.mode != Arguments::Mode::Report && parsed.mode != Arguments::Mode::Pair &&
      (parsed.tryMapping || !parsed.router))
    return Message(MessageId::ConsoleOptionsConflict,
                   {modeOption, parsed.tryMapping ? "--try-mapping" : "--no-router"});
  if (parsed.mode == Arguments::Mode::Pair && parsed.tryMapping)
    return Message(MessageId::ConsoleOptionsConflict, {modeOption, "--try-mapping"});
  // The pair test's own options mean nothing to the other modes.
  if (parsed.mode != Arguments::Mode::Pair && parsed.peerCode)
    return Message(MessageId::ConsoleOptionsConflict,
                   {"--peer", modeOption.empty() ? "--report" : modeOption});
  if (parsed.tryMapping && !parsed.router)
    return Message(MessageId::ConsoleTryMappingNeedsRouter);
  if (parsed.maxSeconds && parsed.mode != Arguments::Mode::Lifetime)
    return Message(MessageId::ConsoleOptionsConflict,
                   {modeOption.empty() ? std::string("--report") : modeOption, "--max"});
  // The check of the servers has no verdict line to keep.
  if (parsed.quiet &&
      (parsed.mode == Arguments::Mode::CheckServers || parsed.mode == Arguments::Mode::Lifetime))
    return Message(MessageId::ConsoleOptionsConflict, {modeOption, "--quiet"});
  return std::nullopt;
}

Arguments parseLine(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> servers;
  std::optional<ModeChoice> mode;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-")
      return invalid(Message(MessageId::ConsoleUnexpectedArgument, {arg}));
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-') {
      for (char letter : arg.substr(1)) {
        switch (shortOption(letter)) {
          case Short::Help:
            parsed.action = Arguments::Action::Help;
            return parsed;
          case Short::Version:
            parsed.action = Arguments::Action::Version;
            return parsed;
          case Short::Verbose:
            parsed.verbose = true;
            break;
          case Short::Quiet:
            parsed.quiet = true;
            break;
          case Short::Unknown:
            return invalid(Message(MessageId::ConsoleUnknownOption, {std::string("-") + letter}));
        }
      }
      continue;
    }
    if (arg == "--help") {
      parsed.action = Arguments::Action::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = Arguments::Action::Version;
      return parsed;
    }
    if (arg == "--verbose") {
      parsed.verbose = true;
      continue;
    }
    if (arg == "--quiet") {
      parsed.quiet = true;
      continue;
    }
    if (arg == "--report" || arg == "--classic" || arg == "--check-servers" || arg == "--pair" ||
        arg == "--lifetime") {
      const Arguments::Mode chosen = arg == "--report"          ? Arguments::Mode::Report
                                     : arg == "--classic"       ? Arguments::Mode::Classic
                                     : arg == "--pair"          ? Arguments::Mode::Pair
                                     : arg == "--check-servers" ? Arguments::Mode::CheckServers
                                                                : Arguments::Mode::Lifetime;
      // The same mode twice is no clash; two different ones would leave one of them ignored.
      if (mode && mode->mode != chosen)
        return invalid(Message(MessageId::ConsoleOptionsConflict, {mode->option, arg}));
      mode = ModeChoice{chosen, arg};
      parsed.mode = chosen;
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
    if (isOption(arg, "--timeout")) {
      const auto seconds = optionValue(args, i, "--timeout");
      if (!seconds)
        return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--timeout", "SECONDS"}));
      auto timeout = parseTimeout(*seconds);
      if (!timeout)
        return invalid(Message(MessageId::ConsoleInvalidTimeout, {*seconds}));
      parsed.timeout = *timeout;
      parsed.run.window = *timeout;
      continue;
    }
    if (isOption(arg, "--peer")) {
      const auto code = optionValue(args, i, "--peer");
      if (!code)
        return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--peer", "CODE"}));
      parsed.peerCode = *code;
      continue;
    }
    if (isOption(arg, "--timeout-pair")) {
      const auto seconds = optionValue(args, i, "--timeout-pair");
      if (!seconds)
        return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--timeout-pair", "SECONDS"}));
      auto window = parseTimeout(*seconds, kMaxPairWindowSeconds);
      if (!window)
        return invalid(Message(MessageId::PairInvalidWindow, {*seconds}));
      parsed.pairWindow = *window;
      continue;
    }
    if (isOption(arg, "--max")) {
      const auto seconds = optionValue(args, i, "--max");
      if (!seconds)
        return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--max", "SECONDS"}));
      auto value = parseMaxSeconds(*seconds);
      if (!value)
        return invalid(Message(MessageId::ConsoleInvalidMax, {*seconds}));
      parsed.maxSeconds = *value;
      continue;
    }
    if (isOption(arg, "--lang")) {
      const auto name = optionValue(args, i, "--lang");
      if (!name)
        return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--lang", "zh|en"}));
      parsed.language = parseLanguage(*name);
      if (!parsed.language)
        return invalid(Message(MessageId::ConsoleInvalidLanguage, {*name}));
      continue;
    }
    if (!isOption(arg, "--server"))
      return invalid(Message(MessageId::ConsoleUnknownOption, {arg}));
    const auto value = optionValue(args, i, "--server");
    if (!value)
      return invalid(Message(MessageId::ConsoleOptionNeedsValue, {"--server", "HOST:PORT"}));
    if (auto problem = checkServer(*value))
      return invalid(Message(MessageId::ConsoleInvalidServer, {*value, *problem}));
    servers.push_back(*value);
  }
  if (auto problem = checkCombination(parsed, mode))
    return invalid(*problem);
  if (!servers.empty())
    parsed.run.servers = std::move(servers);
  return parsed;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments parsed = parseLine(args);
  if (!parsed.language)
    parsed.language = languageOnLine(args);
  return parsed;
}

std::string usageText(Language language) {
  return language == Language::Chinese ? kUsageTextChinese : kUsageText;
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
