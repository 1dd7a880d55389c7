#include "console/arguments.h"

#include <optional>

#include "console/language.h"
#include "console/option_table.h"
#include "console/usage_text.h"
#include "console/usage_text_zh.h"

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
      named = parseLanguage(args[++i]);
    else if (args[i].rfind("--lang=", 0) == 0)
      named = parseLanguage(args[i].substr(7));
    if (named)
      found = named;
  }
  return found;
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
  return option.set(reading, value);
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
  if (!option)
    return Message(MessageId::ConsoleUnknownOption, {arg});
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
      return invalid(Message(MessageId::ConsoleUnexpectedArgument, {arg}));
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
  if (auto problem = checkCombination(reading.parsed, reading.mode))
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
  // Traditional Chinese readers get the Simplified help text: the manual has no third language.
  return language == Language::English ? kUsageText : kUsageTextChinese;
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
