// The one clock every wait is measured on, and the absolute deadline each wait is given: a wait
// that works out what remains afresh each time is never stretched by what it threw away.
#pragma once

#include <chrono>

namespace zelvo {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

}  // namespace zelvo
