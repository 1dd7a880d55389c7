// What a poll loop asks of each transport it carries: UDP STUN transactions today, STUN over TCP
// beside them. The loop keeps the time (its deadline, its scheduled actions, the pacer, when to
// stop) and the one wait over every transport's sockets; a transport keeps its own sockets and
// transactions, and sends and reads only when the loop tells it to.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/net/socket_wait.h"

namespace zelvo {

class Transport {
 public:
  virtual ~Transport() = default;

  // Sends whatever is due by `now`: first copies whose pacing has come, retransmissions.
  virtual void sendDue(Deadline now) = 0;
  // When it next has something to send; none while nothing is waiting to go.
  virtual std::optional<Deadline> nextDue() const = 0;
  // Whether any of its transactions is still waiting for an answer.
  virtual bool open() const = 0;
  // Its sockets, appended to `into` in an order of its own, for the loop's wait. Listed afresh
  // every turn, since sockets may be added between turns.
  virtual void listSockets(std::vector<Waitable>& into) const = 0;
  // Socket `index`, counted in the order listSockets gave, has something to read.
  virtual void readable(std::size_t index) = 0;
};

}  // namespace zelvo
