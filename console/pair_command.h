// zelvo-nat --pair: our code out, the peer's code in, then the checks and the answer.
#pragma once

#include <optional>
#include <string>

#include "console/arguments.h"

namespace zelvo {

int runPairCommand(const Arguments& args);

// One line from standard input, at most kMaxCodeLine characters kept; none at end of input.
std::optional<std::string> readCodeLine();

}  // namespace zelvo
