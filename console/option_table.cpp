#include "console/option_table.h"

#include "console/language.h"
#include "console/option_values.h"

namespace zelvo {

namespace {

using Action = Arguments::Action;
using Mode = Arguments::Mode;
using Problem = std::optional<Message>;

Problem setVerbose(OptionReading& reading, const std::string&) {
  reading.parsed.verbose = true;
  return std::nullopt;
}

Problem setQuiet(OptionReading& reading, const std::string&) {
  reading.parsed.quiet = true;
  return std::nullopt;
}

Problem setJson(OptionReading& reading, const std::string&) {
  reading.parsed.json = true;
  return std::nullopt;
}

Problem setNoRouter(OptionReading& reading, const std::string&) {
  reading.parsed.router = false;
  return std::nullopt;
}

Problem setTryMapping(OptionReading& reading, const std::string&) {
  reading.parsed.tryMapping = true;
  return std::nullopt;
}

// The silence window of every mode but the pair test, which has its own.
Problem setTimeout(OptionReading& reading, const std::string& value) {
  const auto window = parseSeconds(value, kMaxTimeoutSeconds);
  if (!window)
    return Message(MessageId::ConsoleInvalidTimeout, {value});
  reading.parsed.run.window = *window;
  return std::nullopt;
}

Problem setPeer(OptionReading& reading, const std::string& value) {
  reading.parsed.peerCode = value;
  return std::nullopt;
}

Problem setPairWindow(OptionReading& reading, const std::string& value) {
  const auto window = parseSeconds(value, kMaxPairWindowSeconds);
  if (!window)
    return Message(MessageId::PairInvalidWindow, {value});
  reading.parsed.pairWindow = *window;
  return std::nullopt;
}

Problem setMax(OptionReading& reading, const std::string& value) {
  const auto seconds = parseMaxSeconds(value);
  if (!seconds)
    return Message(MessageId::ConsoleInvalidMax, {value});
  reading.parsed.maxSeconds = *seconds;
  return std::nullopt;
}

Problem setLanguage(OptionReading& reading, const std::string& value) {
  reading.parsed.language = parseLanguage(value);
  if (!reading.parsed.language)
    return Message(MessageId::ConsoleInvalidLanguage, {value});
  return std::nullopt;
}

Problem addServer(OptionReading& reading, const std::string& value) {
  if (auto problem = checkServer(value))
    return Message(MessageId::ConsoleInvalidServer, {value, *problem});
  reading.servers.push_back(value);
  return std::nullopt;
}

}  // namespace

const std::vector<Option>& consoleOptions() {
  static const std::vector<Option> options = {
      {.names = {"--help"}, .letter = 'h', .action = Action::Help},
      {.names = {"--version"}, .letter = 'V', .action = Action::Version},
      {.names = {"--verbose"}, .letter = 'v', .set = setVerbose},
      {.names = {"--quiet"}, .letter = 'q', .set = setQuiet},
      {.names = {"--report"}, .mode = Mode::Report},
      {.names = {"--classic"}, .mode = Mode::Classic},
      {.names = {"--check-servers"}, .mode = Mode::CheckServers},
      {.names = {"--pair"}, .mode = Mode::Pair},
      {.names = {"--lifetime"}, .mode = Mode::Lifetime},
      {.names = {"--json"}, .set = setJson},
      {.names = {"--no-router"}, .set = setNoRouter},
      {.names = {"--try-mapping"}, .set = setTryMapping},
      {.names = {"--timeout"}, .valueForm = "SECONDS", .set = setTimeout},
      {.names = {"--peer"}, .valueForm = "CODE", .set = setPeer},
      {.names = {"--timeout-pair"}, .valueForm = "SECONDS", .set = setPairWindow},
      {.names = {"--max"}, .valueForm = "SECONDS", .set = setMax},
      {.names = {"--lang"}, .valueForm = "zh|en", .set = setLanguage},
      {.names = {"--server"}, .valueForm = "HOST:PORT", .set = addServer},
  };
  return options;
}

const Option* longOption(const std::string& arg, std::optional<std::string>& value) {
  for (const Option& option : consoleOptions()) {
    for (const std::string& name : option.names) {
      if (arg == name)
        return &option;
      if (option.takesValue() && arg.size() > name.size() && arg[name.size()] == '=' &&
          arg.compare(0, name.size(), name) == 0) {
        value = arg.substr(name.size() + 1);
        return &option;
      }
    }
  }
  return nullptr;
}

const Option* letterOption(char letter) {
  for (const Option& option : consoleOptions()) {
    if (option.letter != 0 && option.letter == letter)
      return &option;
  }
  return nullptr;
}

}  // namespace zelvo
