#include "console/option_values.h"

#include <cctype>

#include "console/arguments.h"
#include "console/language.h"
#include "detect/base/decimal.h"
#include "detect/base/host_port.h"

namespace zelvo {

namespace {

bool startsWithAnyCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

// "HOST" and "[IPv6]" get STUN's port; a bare IPv6 address keeps its colons for the splitter,
// which names the brackets it lacks, since "2001:db8::1:3478" could be read two ways.
std::string withDefaultPort(const std::string& host) {
  const bool bracketed = !host.empty() && host.front() == '[' && host.back() == ']';
  if (host.empty() || (!bracketed && host.find(':') != std::string::npos))
    return host;
  if (host.front() == '[' && !bracketed)
    return host;
  return host + ":" + std::to_string(kStunPort);
}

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

}  // namespace

ServerReading readServer(const std::string& value) {
  if (startsWithAnyCase(value, "stuns:"))
    return {std::string(), Message(MessageId::ConsoleServerTls)};
  std::string address = value;
  if (startsWithAnyCase(address, "stun:"))
    address = address.substr(5);
  if (address.empty())
    return {std::string(), Message(MessageId::ConsoleServerMissingHost)};
  address = withDefaultPort(address);
  auto problem = checkServer(address);
  return {std::move(address), std::move(problem)};
}

std::optional<Language> parseLanguageAnyCase(const std::string& name) {
  if (auto language = parseLanguage(name))
    return language;
  std::string lower = name;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return parseLanguage(lower);
}

std::string trimmedValue(const std::string& value) {
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string::npos)
    return std::string();
  const auto last = value.find_last_not_of(" \t");
  return value.substr(first, last - first + 1);
}

std::optional<std::chrono::nanoseconds> parseSeconds(const std::string& text, double maxSeconds) {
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

std::optional<int> parseMaxSeconds(const std::string& text) {
  const auto value = decimalNumber(text, kMaxMaxSeconds);
  if (!value || *value < static_cast<std::uint64_t>(kMinMaxSeconds))
    return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace zelvo
