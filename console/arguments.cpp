#include "console/arguments.h"

#include <optional>

#include "console/language.h"
#include "console/option_table.h"
#include "console/option_values.h"
#include "console/usage_text.h"
#include "console/usage_text_zh.h"
#include "console/usage_text_zh_hant.h"
#include "detect/base/proxy_url.h"

namespace zelvo {

namespace {

Arguments invalid(Message problem) {
  Arguments a;
  a.action = Arguments::Action::Invalid;
  a.problem = std::move(problem);
  return a;
}

// --lang's value wherever it stands before "--", so that a complaint about an earlier argument is
// already in the language asked for. A value that is not a language is left to the parser.
std::optional<Language> languageOnLine(const std::vector<std::string>& args) {
  std::optional<Language> found;
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::optional<Language> named;
    if (args[i] == "--lang" && i + 1 < args.size())
      named = parseLanguageAnyCase(trimmedValue(args[++i]));
    else if (args[i].rfind("--lang=", 0) == 0)
      named = parseLanguageAnyCase(trimmedValue(args[i].substr(7)));
    if (named)
      found = named;
  }
  return found;
}

// An option the chosen mode has no use for. One that only a mode other than the report's uses
// names that mode, since the user may not know it; otherwise the clash names the mode as typed.
Message misplaced(const GivenOption& given, const std::optional<ModeChoice>& mode) {
  const ModeSet modes = given.option->modes;
  for (Arguments::Mode only : {Arguments::Mode::Classic, Arguments::Mode::CheckServers,
                               Arguments::Mode::Pair, Arguments::Mode::Lifetime}) {
    if (modes == modeBit(only))
      return Message(MessageId::ConsoleOptionNeedsMode,
                     {given.typed, modeOption(only).names.front()});
  }
  const std::string modeTyped = mode ? mode->option : std::string("--report");
  return Message(MessageId::ConsoleOptionsConflict, {modeTyped, given.typed});
}

// Checks that need the whole line: which options the mode honours, by the table's rows, and so
// the same for every mode.
std::optional<Message> checkCombination(const OptionReading& reading) {
  for (const GivenOption& given : reading.given) {
    if ((given.option->modes & modeBit(reading.parsed.mode)) == 0)
      return misplaced(given, reading.mode);
  }
  if (reading.parsed.tryMapping && !reading.parsed.router)
    return Message(MessageId::ConsoleTryMappingNeedsRouter);
  if (reading.parsed.proxy && reading.parsed.mode == Arguments::Mode::Pair)
    return Message(MessageId::ProxyPairRefused);
  // The mapping test asks the local router, which a run through a proxy leaves alone.
  if (reading.parsed.proxy && reading.parsed.tryMapping)
    return Message(MessageId::ConsoleOptionsConflict, {"--proxy", "--try-mapping"});
  return std::nullopt;
}

std::optional<Message> selectMode(OptionReading& reading, Arguments::Mode chosen,
                                  const std::string& typed) {
  // The same mode twice is no clash; two different ones would leave one of them ignored.
  if (reading.mode && reading.mode->mode != chosen)
    return Message(MessageId::ConsoleOptionsConflict, {reading.mode->option, typed});
  reading.mode = ModeChoice{chosen, typed};
  reading.parsed.mode = chosen;
  return std::nullopt;
}

// One option into the reading, as the user typed it ("-v" for a letter).
std::optional<Message> takeOption(OptionReading& reading, const Option& option,
                                  const std::string& typed, const std::string& value) {
  if (option.action) {
    reading.parsed.action = *option.action;
    return std::nullopt;
  }
  if (option.mode)
    return selectMode(reading, *option.mode, typed);
  reading.given.push_back(GivenOption{&option, typed});
  return option.set(reading, trimmedValue(value));
}

// "-vq": letters of options without a value, read up to one that ends the reading.
std::optional<Message> readLetters(OptionReading& reading, const std::string& arg) {
  for (char letter : arg.substr(1)) {
    const std::string typed = std::string("-") + letter;
    const Option* option = letterOption(letter);
    if (!option)
      return Message(MessageId::ConsoleUnknownOption, {typed});
    if (auto problem = takeOption(reading, *option, typed, std::string()))
      return problem;
    if (reading.parsed.action != Arguments::Action::Detect)
      break;
  }
  return std::nullopt;
}

// "--name", "--name VALUE" or "--name=VALUE"; i moves past a value that is the next argument.
std::optional<Message> readLong(OptionReading& reading, const std::vector<std::string>& args,
                                std::size_t& i) {
  const std::string& arg = args[i];
  std::optional<std::string> value;
  const Option* option = longOption(arg, value);
  if (!option) {
    // "--prxy=socks5://USER:PASS@..." is named back without the password it holds.
    const std::string shown = redactedProxyText(arg);
    if (const Option* nearest = nearestOption(arg))
      return Message(MessageId::ConsoleDidYouMean, {shown, nearest->names.front()});
    return Message(MessageId::ConsoleUnknownOption, {shown});
  }
  if (option->takesValue() && !value) {
    if (i + 1 == args.size())
      return Message(MessageId::ConsoleOptionNeedsValue, {arg, option->valueForm});
    value = args[++i];
  }
  return takeOption(reading, *option, arg, value.value_or(std::string()));
}

Arguments parseLine(const std::vector<std::string>& args) {
  OptionReading reading;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-")
      return invalid(Message(MessageId::ConsoleUnexpectedArgument, {redactedProxyText(arg)}));
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto problem = arg[1] != '-' ? readLetters(reading, arg) : readLong(reading, args, i);
    if (problem)
      return invalid(*problem);
    if (reading.parsed.action != Arguments::Action::Detect)
      return reading.parsed;
  }
  if (auto problem = checkCombination(reading))
    return invalid(*problem);
  if (!reading.servers.empty())
    reading.parsed.run.servers = std::move(reading.servers);
  return reading.parsed;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments parsed = parseLine(args);
  if (!parsed.language)
    parsed.language = languageOnLine(args);
  return parsed;
}

std::string usageText(Language language) {
  switch (language) {
    case Language::English:
      return kUsageText;
    case Language::Chinese:
      return kUsageTextChinese;
    case Language::TraditionalChinese:
      return kUsageTextTraditionalChinese;
  }
  return kUsageText;
}

Language outputLanguage(const Arguments& args) {
  // A terminal that cannot show UTF-8 cannot show Chinese either; --lang is taken at its word.
  if (args.language)
    return *args.language;
  return systemTakesUtf8() ? systemLanguage() : Language::English;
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
