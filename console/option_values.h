// The readers of the console options' values: each says what the text holds, or that it holds
// nothing the option can honour.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "detect/base/message.h"

namespace zelvo {

// What is wrong with a --server value, in words a user can act on; none when it is fine.
std::optional<Message> checkServer(const std::string& value);

// A plain decimal number of seconds above 0 and at most maxSeconds, so that "1e3", "inf" or
// "0x10" never pass for a timeout. Exact to the nanosecond: a digit past the ninth decimal that is
// not 0 cannot be honoured.
std::optional<std::chrono::nanoseconds> parseSeconds(const std::string& text, double maxSeconds);

// --max: whole seconds in its range, plain digits only.
std::optional<int> parseMaxSeconds(const std::string& text);

}  // namespace zelvo
