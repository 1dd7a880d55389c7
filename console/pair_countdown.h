// The seconds left while the checks wait for the friend's side, redrawn in place on standard
// error, so that a person who has pasted sees the run is alive and how long the friend has.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "detect/base/deadline.h"
#include "detect/base/message.h"

namespace zelvo {

// Drawn only where a person watches standard error and nothing else writes there: a terminal,
// and neither --verbose's trace nor --quiet.
bool countdownShown(bool errorIsTerminal, bool verbose, bool quiet);

// What the line shows with `left` to go, and how much will be left when the figure next changes;
// none once the window is over, when nothing is drawn.
struct CountdownStep {
  long long secondsLeft = 0;
  std::chrono::seconds changesAtLeft{0};
};
std::optional<CountdownStep> countdownStep(std::chrono::nanoseconds left);

// The bytes that redraw the line as `text` over one `previousWidth` wide: a shorter figure must
// not leave the last one's tail behind.
std::string countdownRedraw(const std::string& text, std::size_t previousWidth);
// The bytes that blank a line `width` wide, so what is printed next starts on a clean line.
std::string countdownClear(std::size_t width);

class Countdown {
 public:
  // Nothing is drawn unless `shown` (see countdownShown).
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
