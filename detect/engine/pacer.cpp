#include "detect/engine/pacer.h"

#include <algorithm>
#include <chrono>

namespace zelvo {

namespace {

constexpr std::chrono::seconds kPacingPeriod{1};

}  // namespace

// A sliding second per server: the eleventh new transaction waits until the first of the last
// ten is a second old. Retransmissions are not new transactions and are never held back.
Deadline Pacer::next(const std::string& server) {
  std::deque<Deadline>& starts = starts_[server];
  Deadline at = Clock::now();
  if (starts.size() >= static_cast<std::size_t>(kNewTransactionsPerSecond)) {
    at = std::max(at, starts[starts.size() - kNewTransactionsPerSecond] + kPacingPeriod);
  }
  starts.push_back(at);
  while (starts.size() > static_cast<std::size_t>(kNewTransactionsPerSecond))
    starts.pop_front();
  return at;
}

}  // namespace zelvo
