#include "console/option_values.h"

#include "console/arguments.h"
#include "detect/base/decimal.h"
#include "detect/base/host_port.h"

namespace zelvo {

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
