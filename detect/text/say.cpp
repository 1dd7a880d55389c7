#include "detect/text/wording.h"

namespace zelvo {

std::string say(const Message& message, WordingTable table) {
  const std::string pattern = table(message.id());
  const auto& args = message.args();
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // {N} with one digit: no message names ten values. Anything else is copied as it stands.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '0');
      if (n < args.size())
        out += args[n].message() != nullptr ? say(*args[n].message(), table) : args[n].text();
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace zelvo
