// How fast new transactions may start toward one server.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "detect/base/deadline.h"

namespace zelvo {

// RFC 5780 section 5: no more than this many new transactions a second to one server.
constexpr int kNewTransactionsPerSecond = 10;

// New transactions per server, shared by every engine of one report so that the discovery round
// and the test groups after it count together.
class Pacer {
 public:
  // When a new transaction to `server` may start: now, or when the oldest of the last ten started
  // to it is a second old.
  Deadline next(const std::string& server);

 private:
  std::map<std::string, std::deque<Deadline>> starts_;
};

}  // namespace zelvo
