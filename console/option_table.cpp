#include "console/option_table.h"

#include <algorithm>
#include <cctype>

#include "console/language.h"
#include "console/option_values.h"

namespace zelvo {

namespace {

using Action = Arguments::Action;
using Mode = Arguments::Mode;
using Problem = std::optional<Message>;

// -q keeps the verdict line; the check of the servers and the lifetime have none.
constexpr ModeSet kHasVerdictLine =
    modeBit(Mode::Report) | modeBit(Mode::Classic) | modeBit(Mode::Pair);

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

Problem setNoHardNat(OptionReading& reading, const std::string&) {
  reading.parsed.hardNat = false;
  return std::nullopt;
}

Problem setNoRouter(OptionReading& reading, const std::string&) {
  reading.parsed.router = false;
  return std::nullopt;
}

Problem setNoTcp(OptionReading& reading, const std::string&) {
  reading.parsed.tcp = false;
  return std::nullopt;
}

Problem setTryMapping(OptionReading& reading, const std::string&) {
  reading.parsed.tryMapping = true;
  return std::nullopt;
}

// The silence window of every mode but the pair test, which has its own.
Problem setTimeout(OptionReading& reading, const std::string& value) {
  const auto window = parseSeconds(value, kMaxTimeoutSeconds);
  if (!window || *window < kMinTimeout)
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
  reading.parsed.language = parseLanguageAnyCase(value);
  if (!reading.parsed.language)
    return Message(MessageId::ConsoleInvalidLanguage, {value});
  return std::nullopt;
}

Problem addServer(OptionReading& reading, const std::string& value) {
  ServerReading server = readServer(value);
  if (server.problem)
    return Message(MessageId::ConsoleInvalidServer, {value, *server.problem});
  reading.servers.push_back(std::move(server.address));
  return std::nullopt;
}

// "none" keeps every proxy out, ALL_PROXY's too; anything else must be a SOCKS5 URL, since
// only SOCKS5 relays UDP. The complaint never repeats a password.
Problem setProxy(OptionReading& reading, const std::string& value) {
  if (value == "none") {
    reading.parsed.proxyOff = true;
    reading.parsed.proxy.reset();
    return std::nullopt;
  }
  ProxyUrlReading url = parseProxyUrl(value);
  if (!url.url)
    return Message(MessageId::ConsoleInvalidProxy,
                   {redactedProxyText(value),
                    Message(url.problem == ProxyUrlProblem::NotSocks ? MessageId::ProxyUrlNotSocks
                                                                     : MessageId::ProxyUrlForm)});
  reading.parsed.proxy = std::move(url.url);
  reading.parsed.proxyOff = false;
  return std::nullopt;
}

bool sameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Letters to insert, delete, change or swap with the next to turn one name into the other, letter
// case aside: the slips a typing hand makes.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Two slips at most, and fewer in a short name, so that "--mx" finds --max but "--foo" finds
// nothing: a guess that is far off only sends the user the wrong way.
bool isSlip(std::size_t distance, const std::string& name) {
  const std::size_t letters = name.size() - 2;  // without "--"
  return distance <= 2 && distance * 3 <= letters;
}

}  // namespace

const std::vector<Option>& consoleOptions() {
  static const std::vector<Option> options = {
      {.names = {"--help"}, .letter = 'h', .action = Action::Help},
      {.names = {"--version"}, .letter = 'V', .action = Action::Version},
      {.names = {"--verbose"}, .letter = 'v', .set = setVerbose},
      {.names = {"--quiet"}, .letter = 'q', .set = setQuiet, .modes = kHasVerdictLine},
      {.names = {"--report"}, .mode = Mode::Report},
      {.names = {"--classic"}, .mode = Mode::Classic},
      {.names = {"--check-servers"}, .mode = Mode::CheckServers},
      {.names = {"--pair"}, .mode = Mode::Pair},
      {.names = {"--lifetime"}, .mode = Mode::Lifetime},
      {.names = {"--json"}, .set = setJson},
      {.names = {"--no-router"}, .set = setNoRouter},
      {.names = {"--no-tcp"}, .set = setNoTcp, .modes = modeBit(Mode::Report)},
      {.names = {"--try-mapping"}, .set = setTryMapping, .modes = modeBit(Mode::Report)},
      {.names = {"--timeout"}, .valueForm = "SECONDS", .set = setTimeout},
      {.names = {"--peer"}, .valueForm = "CODE", .set = setPeer, .modes = modeBit(Mode::Pair)},
      {.names = {"--timeout-pair"},
       .valueForm = "SECONDS",
       .set = setPairWindow,
       .modes = modeBit(Mode::Pair)},
      {.names = {"--no-hard-nat"}, .set = setNoHardNat, .modes = modeBit(Mode::Pair)},
      {.names = {"--max"}, .valueForm = "SECONDS", .set = setMax, .modes = modeBit(Mode::Lifetime)},
      {.names = {"--lang"}, .valueForm = "zh|en", .set = setLanguage},
      {.names = {"--server"}, .valueForm = "HOST[:PORT]", .set = addServer},
      {.names = {"--proxy"}, .valueForm = "socks5://[USER:PASS@]HOST:PORT|none", .set = setProxy},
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

const Option& modeOption(Arguments::Mode mode) {
  for (const Option& option : consoleOptions()) {
    if (option.mode == mode)
      return option;
  }
  return consoleOptions().front();  // not reached: every mode has its row
}

const Option* nearestOption(const std::string& arg) {
  const std::string typed = arg.substr(0, arg.find('='));
  const Option* nearest = nullptr;
  std::size_t best = 0;
  for (const Option& option : consoleOptions()) {
    for (const std::string& name : option.names) {
      // "--json=1" names an option that takes no value: a slip of another kind.
      if (name == typed)
        return nullptr;
      const std::size_t distance = editDistance(typed, name);
      if (isSlip(distance, name) && (!nearest || distance < best)) {
        nearest = &option;
        best = distance;
      }
    }
  }
  return nearest;
}

const Option* letterOption(char letter) {
  for (const Option& option : consoleOptions()) {
    if (option.letter != 0 && option.letter == letter)
      return &option;
  }
  return nullptr;
}

}  // namespace zelvo
