// The seconds left while the checks wait for the friend's side, redrawn in place on standard
// error, so that a person who has pasted sees the run is alive and how long the friend has.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "detect/base/deadline.h"
#include "detect/base/message.h"

namespace zelvo {

class Countdown {
 public:
  // Nothing is drawn unless `shown` (standard error is a terminal nobody else writes to).
  Countdown(bool shown, std::chrono::nanoseconds window, Language language);
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;
  ~Countdown();  // the line is cleared before anything else is printed

 private:
  void draw(long long secondsLeft);

  Deadline end_;
  Language language_;
  std::size_t width_ = 0;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelvo
