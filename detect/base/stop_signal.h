// One thread's word to another's waits that what they wait for is no longer wanted. A wait that
// heeds it goes on in slices of kStopSlice and looks between them, so a raised signal ends it
// within one slice; its deadline stays the bound whatever happens.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

#include "detect/base/deadline.h"

namespace zelvo {

class StopSignal {
 public:
  void raise() { raised_.store(true, std::memory_order_release); }
  bool raised() const { return raised_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> raised_{false};
};

inline constexpr std::chrono::milliseconds kStopSlice{20};

inline bool stopRaised(const StopSignal* stop) {
  return stop != nullptr && stop->raised();
}

// Where the next slice of a wait until `deadline` ends; without a signal, the wait is one slice.
inline Deadline nextSlice(Deadline deadline, const StopSignal* stop) {
  return stop == nullptr ? deadline : std::min(deadline, Clock::now() + kStopSlice);
}

}  // namespace zelvo
