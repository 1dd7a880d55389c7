#include "detect/engine/poll_loop.h"

#include <algorithm>

#include "detect/net/socket_wait.h"

namespace zelvo {

void PollLoop::trace(const Message& line) const {
  if (trace_ != nullptr && *trace_)
    (*trace_)(line);
}

void PollLoop::schedule(Deadline when, std::function<void()> action) {
  scheduled_.emplace(when, std::move(action));
}

// Each action is taken out before it runs, so one that schedules another never sees itself.
void PollLoop::fireDue(Deadline now) {
  while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
    std::function<void()> action = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    action();
  }
}

bool PollLoop::open() const {
  if (!scheduled_.empty())
    return true;
  return std::any_of(transports_.begin(), transports_.end(),
                     [](const Transport* t) { return t->open(); });
}

Deadline PollLoop::nextWake() const {
  Deadline wake = end_;
  for (const Transport* t : transports_) {
    if (auto due = t->nextDue())
      wake = std::min(wake, *due);
  }
  if (!scheduled_.empty())
    wake = std::min(wake, scheduled_.begin()->first);
  if (lookEvery_)
    wake = std::min(wake, Clock::now() + *lookEvery_);
  return wake;
}

// `firstOf[k]` is where transport k's sockets start in the wait's list.
void PollLoop::dispatch(std::size_t ready, const std::vector<std::size_t>& firstOf) {
  for (std::size_t k = transports_.size(); k-- > 0;) {
    if (ready >= firstOf[k]) {
      transports_[k]->readable(ready - firstOf[k]);
      return;
    }
  }
}

Error PollLoop::run() {
  std::vector<Waitable> polled;
  std::vector<std::size_t> firstOf;
  for (;;) {
    fireDue(Clock::now());
    const Deadline now = Clock::now();
    for (Transport* t : transports_)
      t->sendDue(now);
    if (!open() || now >= end_ || (enough_ && enough_()))
      return Error();
    // Scheduled actions and callbacks may have added sockets, and so moved the others.
    polled.clear();
    firstOf.clear();
    for (const Transport* t : transports_) {
      firstOf.push_back(polled.size());
      t->listSockets(polled);
    }
    const Deadline wake = nextWake();
    auto ready = waitForReadable(polled, wake);
    if (ready) {
      dispatch(*ready, firstOf);
    } else if (Clock::now() < wake) {
      return ready.error();  // not the time-out, so the system itself failed
    }
  }
}

}  // namespace zelvo
