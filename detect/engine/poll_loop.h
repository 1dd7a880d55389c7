// The loop every engine mode runs in: one thread, one deadline, actions scheduled at times of
// their choosing, the pacer shared with the run's other loops, a condition that ends it early, and
// one wait over the sockets of every transport it carries.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/base/sinks.h"
#include "detect/engine/pacer.h"
#include "detect/engine/transport.h"

namespace zelvo {

// The deadline `window` after `start`.
inline Deadline windowFrom(Deadline start, std::chrono::nanoseconds window) {
  return start + std::chrono::duration_cast<Clock::duration>(window);
}

class PollLoop {
 public:
  PollLoop(Deadline end, Pacer& pacer, const TraceSink* trace = nullptr)
      : end_(end), pacer_(pacer), trace_(trace) {}
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  // The loop borrows `transport`, which must outlive its runs.
  void carry(Transport& transport) { transports_.push_back(&transport); }

  Deadline end() const { return end_; }
  // Moves the deadline later, never earlier: a run that learns it must wait longer for some
  // answers (those from a slower path) gives them room.
  void extendTo(Deadline later) { end_ = std::max(end_, later); }
  Pacer& pacer() { return pacer_; }
  void trace(const Message& line) const;

  // Ends the run early the moment this says so (checked after every arrival).
  void stopWhen(std::function<bool()> enough) { enough_ = std::move(enough); }
  // Runs `action` at `when` from inside run(), in the order of their times; it may start
  // transactions and schedule more. run() goes on while any is pending.
  void schedule(Deadline when, std::function<void()> action);
  // The longest run() waits before it looks at stopWhen again.
  void lookEvery(std::chrono::milliseconds interval) { lookEvery_ = interval; }

  // Runs until no transport has a transaction open and nothing is scheduled, or the deadline
  // passes. An error only for a failure of the local system (waiting on the sockets).
  Error run();

 private:
  void fireDue(Deadline now);
  bool open() const;
  Deadline nextWake() const;
  void dispatch(std::size_t ready, const std::vector<std::size_t>& firstOf);

  Deadline end_;
  Pacer& pacer_;
  const TraceSink* trace_;
  std::vector<Transport*> transports_;
  std::function<bool()> enough_;
  std::multimap<Deadline, std::function<void()>> scheduled_;
  std::optional<std::chrono::milliseconds> lookEvery_;
};

}  // namespace zelvo
